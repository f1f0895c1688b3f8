// The headless console for unit tests: a backend that shows nothing and
// reads its input from a script, the screen read back as text and
// attributes, and the reset of the whole platform's state before a test.
// Built into a test-only library; no installed program links it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/video.h"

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
  void Present(const ScreenView&) override { ++presents; }
  // Hands over the next step of the script; with the script at its end,
  // waiting for input throws HeadlessInputExhausted and a poll lets the
  // virtual time pass.
  std::vector<InputEvent> Pump(int timeout_ms) override;
  void Tone(int hz) override;
  void ToneOff() override;
  void Sleep(int ms) override { clock_ms += ms; }
  uint8_t InitialVideoMode() override { return cfg.video_mode; }
  Adapter DisplayAdapter() override { return cfg.adapter; }
  bool EgaMonochrome() override { return cfg.ega_monochrome; }
  bool MouseAvailable() override { return cfg.mouse; }
  void Shutdown(const ScreenView&) override { ++shutdowns; }
  void SayBelowScreen(const char* line) override { said_below += line; }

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
  int shutdowns = 0;
  std::string said_below;  // the lines said below the screen at the end
  int pumps_blocking = 0;  // Pump(-1) calls: how often the program waited
};

// Installs a fresh headless backend and returns it (the console, video and
// mouse driver at power-on; see SetBackend).
HeadlessBackend& UseHeadless(HeadlessConfig cfg = {});

// The whole platform as a test wants it before it starts: the DOS view at
// the process's working directory with no error left (DosError 0), no
// pending I/O code and I/O checks off, a program end that throws
// ProgramEnded instead of exiting, with each end's own status (no
// override), and a fresh headless console.
HeadlessBackend& ResetPlatform(HeadlessConfig cfg = {});

// The screen as text and attributes (rows 1..25, columns 1..80).
std::string ScreenRow(int row);                    // 80 characters
std::string ScreenText(int col, int row, int len); // characters from (col,row)
uint8_t ScreenAttr(int col, int row);
uint8_t ScreenChar(int col, int row);
