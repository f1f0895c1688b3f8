// The interface between the console and what shows it: a backend shows the
// screen the console hands it, reads input and plays the speaker. The
// console owns the backend and pulls from it; a backend never calls up into
// the console: what it shows comes as arguments, and what ends the program
// from the terminal's side (a hang-up, Ctrl+C at the size notice) comes back
// as input events that the console acts on.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/mouse.h"
#include "platform/video.h"

// One input event decoded from the terminal: a keystroke (character, or 0
// and a scan code), a mouse report, or an end that the terminal asks for:
// the terminal hung up (its input ended), or an interrupt (Ctrl+C where the
// program's screen cannot be seen).
struct InputEvent {
  enum Kind : uint8_t { Key, Mouse, HangUp, Interrupt } kind = Key;
  uint8_t ch = 0;    // Key: the character; 0 for an extended key
  uint8_t scan = 0;  // Key: the scan code of an extended key
  MouseEvent mouse;  // Mouse
  static InputEvent Char(uint8_t c) { InputEvent e; e.ch = c; return e; }
  static InputEvent Ext(uint8_t s) { InputEvent e; e.scan = s; return e; }
  static InputEvent MouseEv(MouseEvent m) { InputEvent e; e.kind = Mouse; e.mouse = m; return e; }
  static InputEvent Of(Kind k) { InputEvent e; e.kind = k; return e; }
  bool operator==(const InputEvent& o) const {
    if (kind != o.kind) return false;
    if (kind == Key) return ch == o.ch && scan == o.scan;
    if (kind != Mouse) return true;
    return mouse.kind == o.mouse.kind && mouse.button == o.mouse.button &&
           mouse.col == o.mouse.col && mouse.row == o.mouse.row;
  }
};

// What the console hands the backend to show: the cell buffer (the layout
// of VideoRam), the hardware cursor, the row a 24-row view must keep (1..25,
// or 0: the cursor's row decides) and the attribute in force (the colours
// that stay on at the end).
struct ScreenView {
  const uint8_t* cells = nullptr;
  CursorState cursor;
  int kept_row = 0;
  uint8_t attr = 0x07;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen (only what changed since the last frame).
  virtual void Present(const ScreenView& screen) = 0;
  // Reads input: waits up to timeout_ms (-1: until something arrives, 0:
  // only what is there) and returns the events read, in order; empty when
  // nothing arrived.
  virtual std::vector<InputEvent> Pump(int timeout_ms) = 0;
  // One tone of the speaker, and the end of it.
  virtual void Tone(int hz) = 0;
  virtual void ToneOff() = 0;
  // A real wait of the given time; while a tone sounds the bell keeps its
  // own length and the wait does not hold the keys.
  virtual void Sleep(int ms) = 0;
  // What the BIOS reports.
  virtual uint8_t InitialVideoMode() = 0;  // 3 colour, 7 monochrome
  virtual Adapter DisplayAdapter() = 0;
  // An EGA's own answer to "get EGA information": true when it is set up
  // for a monochrome display.
  virtual bool EgaMonochrome() { return false; }
  // Whether the terminal gives mouse reports (the driver is then present).
  virtual bool MouseAvailable() { return false; }
  // The mouse driver's first reset: from now on the terminal is to send its
  // mouse reports. Until then it keeps them (and its own text selection).
  virtual void StartMouseReports() {}
  // Program end: the last frame, then the terminal left as it was (the
  // screen's content stays).
  virtual void Shutdown(const ScreenView& screen) = 0;
  // After Shutdown: one line of text below the screen, in the terminal's
  // own colours.
  virtual void SayBelowScreen(const char* line) { (void)line; }
};
