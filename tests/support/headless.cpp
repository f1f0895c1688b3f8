/*
 * Replays scripted input and reads the result back from video memory. The Add calls append steps,
 * Pump consumes them in order through next_step, and tones are stamped with the virtual clock that
 * polls advance.
 */
#include "support/headless.h"

#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/program.h"
#include "platform/textfile.h"
#include "platform/video.h"

HeadlessBackend::HeadlessBackend(HeadlessConfig c) : cfg(c) {}

std::vector<InputEvent> HeadlessBackend::Pump(int timeout_ms) {
  // A scripted step is returned at once whatever the timeout, and the clock stays put.
  if (next_step < script.size()) return script[next_step++];
  if (timeout_ms < 0) {
    ++pumps_blocking;
    throw HeadlessInputExhausted{};
  }
  clock_ms += timeout_ms;
  return {};
}

void HeadlessBackend::Tone(int hz) { tones.push_back({hz, clock_ms}); }
void HeadlessBackend::ToneOff() { tones.push_back({0, clock_ms}); }

void HeadlessBackend::AddStep(std::vector<InputEvent> events) { script.push_back(std::move(events)); }

void HeadlessBackend::AddKeys(std::string_view chars) {
  for (char c : chars) script.push_back({InputEvent::Char(static_cast<uint8_t>(c))});
}

void HeadlessBackend::AddExtended(uint8_t scan) { script.push_back({InputEvent::Ext(scan)}); }

void HeadlessBackend::AddMouse(MouseEvent e) { script.push_back({InputEvent::MouseEv(e)}); }

HeadlessBackend& UseHeadless(HeadlessConfig cfg) {
  auto b = std::make_unique<HeadlessBackend>(cfg);
  // Taken before the move empties b; valid only while this backend stays installed.
  HeadlessBackend& ref = *b;
  SetBackend(std::move(b));
  return ref;
}

HeadlessBackend& ResetPlatform(HeadlessConfig cfg) {
  ResetDosState();
  DosError = 0;
  IOChecks = false;
  (void)IOResult();
  InterceptProgramEnd();
  SetExitStatusOverride(-1);
  return UseHeadless(cfg);
}

// Each cell is two bytes, character then attribute, so with 80 columns (1,2) starts at byte 160.
uint8_t ScreenChar(int col, int row) { return VideoRam[((row - 1) * kScreenCols + col - 1) * 2]; }
uint8_t ScreenAttr(int col, int row) { return VideoRam[((row - 1) * kScreenCols + col - 1) * 2 + 1]; }

std::string ScreenText(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) {
    int idx = (row - 1) * kScreenCols + (col - 1) + i;
    // Text runs on into the next row but stops at the screen's end: five characters from (79,25)
    // give two.
    if (idx >= kScreenCols * kScreenRows) break;
    s += static_cast<char>(VideoRam[idx * 2]);
  }
  return s;
}

std::string ScreenRow(int row) { return ScreenText(1, row, kScreenCols); }
