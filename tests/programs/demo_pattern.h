// The known screens of zebptydemo, shared by the program and its tests.
#pragma once
#include <cstdint>

#include "platform/video.h"

namespace demo {

constexpr int kCells = kScreenCols * kScreenRows;

// The full frame: every character and every attribute occurs, attributes in
// runs of three cells.
inline uint8_t PatternChar(int i) { return static_cast<uint8_t>(i * 37 + 11); }
inline uint8_t PatternAttr(int i) { return static_cast<uint8_t>((i / 3) * 13 + i / kScreenCols); }

inline void FillPattern(uint8_t* vram) {
  for (int i = 0; i < kCells; ++i) {
    vram[i * 2] = PatternChar(i);
    vram[i * 2 + 1] = PatternAttr(i);
  }
}

// The change of step n: one span of 20 cells on row 9 (0-based), columns
// 30-49, changes colour only.
constexpr int kChangeRow = 9, kChangeCol = 30, kChangeLen = 20;
inline uint8_t ChangeAttr(int step) {
  static constexpr uint8_t kAttrs[] = {0x4E, 0x2F, 0x70, 0x9E};
  return kAttrs[step % 4];
}
inline void ApplyChange(uint8_t* vram, int step) {
  for (int c = kChangeCol; c < kChangeCol + kChangeLen; ++c)
    vram[(kChangeRow * kScreenCols + c) * 2 + 1] = ChangeAttr(step);
}

// Where the pattern's cursor is (0-based), and where it is at the end.
constexpr int kCursorX = 17, kCursorY = 9;
constexpr int kEndX = 10, kEndY = 22;
constexpr int kLastRowCursorX = 5;  // the column of the cursor moved to the last row
constexpr uint8_t kEndAttr = 0x1E;

}  // namespace demo
