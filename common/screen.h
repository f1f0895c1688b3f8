// Screen writing and video detection: coloured text straight into video
// memory, frames, filled panels and centred titles.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The unit's state, set once by InitScreen(); a test starts afresh with
// ScreenUnit = {}.
struct ScreenState {
  uint16_t VideoSegment = 0xB800;  // B000h in mode 7, otherwise B800h
  bool SnowCheck = false;          // a colour graphics adapter: wait for retrace
};
extern ScreenState ScreenUnit;
// The state's fields under the names the programs use.
extern uint16_t& VideoSegment;
extern bool& SnowCheck;

// The unit's start-up: VideoSegment and SnowCheck from the BIOS answers.
void InitScreen();

uint8_t MakeAttribute(int fore, int back);
std::string RepeatChar(int count, char c);
void PutText(int column, int row, uint8_t attribute, std::string_view text);
void ClearArea(int x1, int y1, int x2, int y2, int fore, int back);
void DrawFrame(int x1, int y1, int x2, int y2, int fore, int back, int style);
void DrawFilledFrame(int x1, int y1, int x2, int y2, int fore, int back, int style);
void WriteColoured(int x, int y, int fore, int back, std::string_view text);
void WriteCentred(int row, int fore, int back, std::string_view text);
void WriteCentredBetween(int left, int right, int row, int fore, int back, std::string_view text);
uint8_t GetVideoMode();
int DetectAdapter();
