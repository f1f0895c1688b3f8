// The interface between the console and what shows it: a backend shows the
// cell buffer, reads input and plays the speaker. The console owns the
// backend and pulls from it; a backend never calls up into the console.
#pragma once
#include <cstdint>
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
  // Reads input: waits up to timeout_ms (-1: until something arrives, 0:
  // only what is there) and returns the events read, in order; empty when
  // nothing arrived.
  virtual std::vector<InputEvent> Pump(int timeout_ms) = 0;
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
  // The mouse driver's first reset: from now on the terminal is to send its
  // mouse reports. Until then it keeps them (and its own text selection).
  virtual void StartMouseReports() {}
  // Program end: leave the terminal as it was (screen content stays).
  virtual void Shutdown() = 0;
};
