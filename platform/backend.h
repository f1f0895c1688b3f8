// The console's backends: the real terminal, and a headless one for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/video.h"

// One input event decoded from the terminal: a keystroke (character, or 0
// and a scan code), or a mouse report.
struct InputEvent {
  enum Kind : uint8_t { Key, Mouse } kind = Key;
  uint8_t ch = 0;    // Key: the character; 0 for an extended key
  uint8_t scan = 0;  // Key: the scan code of an extended key
  MouseEvent mouse;  // Mouse
  static InputEvent Char(uint8_t c) { InputEvent e; e.ch = c; return e; }
  static InputEvent Ext(uint8_t s) { InputEvent e; e.scan = s; return e; }
  static InputEvent MouseEv(MouseEvent m) { InputEvent e; e.kind = Mouse; e.mouse = m; return e; }
  bool operator==(const InputEvent& o) const {
    if (kind != o.kind) return false;
    if (kind == Key) return ch == o.ch && scan == o.scan;
    return mouse.kind == o.mouse.kind && mouse.button == o.mouse.button &&
           mouse.col == o.mouse.col && mouse.row == o.mouse.row;
  }
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows VideoRam and HardwareCursor (only what changed).
  virtual void Present() = 0;
  // Takes in input: waits up to timeout_ms (-1: until something arrives,
  // 0: only what is there) and hands decoded events to PushInput().
  // Returns false when nothing arrived.
  virtual bool Pump(int timeout_ms) = 0;
  // One tone of the speaker, and the end of it.
  virtual void Tone(int hz) = 0;
  virtual void ToneOff() = 0;
  // A real wait of the given time (after Present()).
  virtual void Sleep(int ms) = 0;
  // What the BIOS reports.
  virtual uint8_t InitialVideoMode() = 0;  // 3 colour, 7 monochrome
  virtual Adapter DisplayAdapter() = 0;
  // An EGA's own answer to "get EGA information": true when it is set up
  // for a monochrome display.
  virtual bool EgaMonochrome() { return false; }
  // Whether the terminal gives mouse reports (the driver is then present).
  virtual bool MouseAvailable() { return false; }
  // Program end: leave the terminal as it was (screen content stays).
  virtual void Shutdown() = 0;
};

// Installs the backend the console uses (takes ownership). Sets the video
// mode byte, the mouse presence and clears the screen state.
void SetBackend(std::unique_ptr<Backend> backend);
Backend* CurrentBackend();

// The console's keyboard buffer and the mouse queue, filled by the backend.
void PushInput(const InputEvent& e);

// Installs the terminal backend on the process's controlling terminal
// (stdin/stdout), unless a backend is already installed. Every program
// calls this first.
void StartConsole();

// ---- Headless backend for unit tests --------------------------------------
struct HeadlessConfig {
  uint8_t video_mode = 3;
  Adapter adapter = Adapter::Vga;
  bool mouse = true;
  bool ega_monochrome = false;  // an EGA answering "monochrome"
};

struct ToneRecord {
  int hz;      // 0: tone off
  int at_ms;   // virtual time when it happened
};

// Thrown by the headless backend when the program would wait for input and
// the script has nothing left.
struct HeadlessInputExhausted {};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(HeadlessConfig cfg = {});
  void Present() override { ++presents; }
  bool Pump(int timeout_ms) override;
  void Tone(int hz) override;
  void ToneOff() override;
  void Sleep(int ms) override { clock_ms += ms; }
  uint8_t InitialVideoMode() override { return cfg.video_mode; }
  Adapter DisplayAdapter() override { return cfg.adapter; }
  bool EgaMonochrome() override { return cfg.ega_monochrome; }
  bool MouseAvailable() override { return cfg.mouse; }
  void Shutdown() override {}

  // Script: each step is a batch of events handed over by one Pump.
  void AddStep(std::vector<InputEvent> events);
  void AddKeys(std::string_view chars);      // one character per step
  void AddExtended(uint8_t scan);            // 0 + scan as one step
  void AddMouse(MouseEvent e);               // one mouse event as one step

  HeadlessConfig cfg;
  std::vector<std::vector<InputEvent>> script;
  size_t next_step = 0;
  std::vector<ToneRecord> tones;
  int clock_ms = 0;
  int presents = 0;
  int pumps_blocking = 0;  // Pump(-1) calls: how often the program waited
};

// Convenience for tests: installs a fresh headless backend and returns it.
HeadlessBackend& UseHeadless(HeadlessConfig cfg = {});

// The screen as text and attributes (rows 1..25, columns 1..80).
std::string ScreenRow(int row);                    // 80 characters
std::string ScreenText(int col, int row, int len); // characters from (col,row)
uint8_t ScreenAttr(int col, int row);
uint8_t ScreenChar(int col, int row);
