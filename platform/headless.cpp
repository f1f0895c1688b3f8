/*
 * Plays input from a prepared script and keeps time by a counter, so a run does not depend on real
 * time. The Add functions append steps, Pump hands over one step per call, and the Screen
 * functions read the result back from VideoRam by 1-based column and row.
 */
#include <string>

#include "platform/backend.h"
#include "platform/video.h"

HeadlessBackend::HeadlessBackend(HeadlessConfig c) : cfg(c) {}

// A scripted step is delivered whatever the timeout and leaves clock_ms alone. Once the script is
// used up, a negative timeout throws, since that wait could never end.
bool HeadlessBackend::Pump(int timeout_ms) {
  if (next_step < script.size()) {
    for (const InputEvent& e : script[next_step]) PushInput(e);
    ++next_step;
    return true;
  }
  if (timeout_ms < 0) {
    ++pumps_blocking;
    throw HeadlessInputExhausted{};
  }
  clock_ms += timeout_ms;
  return false;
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
  // Taken before the move, which leaves b null.
  HeadlessBackend& ref = *b;
  SetBackend(std::move(b));
  return ref;
}

uint8_t ScreenChar(int col, int row) { return VideoRam[((row - 1) * kScreenCols + col - 1) * 2]; }
uint8_t ScreenAttr(int col, int row) { return VideoRam[((row - 1) * kScreenCols + col - 1) * 2 + 1]; }

std::string ScreenText(int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) {
    int idx = (row - 1) * kScreenCols + (col - 1) + i;
    // Text runs on into the next row and is cut short at the screen's last cell.
    if (idx >= kScreenCols * kScreenRows) break;
    s += static_cast<char>(VideoRam[idx * 2]);
  }
  return s;
}

std::string ScreenRow(int row) { return ScreenText(1, row, kScreenCols); }
