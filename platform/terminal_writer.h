// The terminal backend's output side: how the PC attributes look on a given
// terminal, and the writer that turns the cell buffer into the bytes that
// bring the terminal up to date. Private to the terminal backend (and its
// tests); no I/O here, the caller writes the bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal_profile.h"
#include "platform/video.h"

// How one PC attribute shows on the terminal.
struct CellStyle {
  std::string fg, bg;  // SGR parameters of the colours ("" = terminal default)
  bool bold = false, blink = false, underline = false, reverse = false;
  bool hidden = false;  // glyph shown as a blank
  bool operator==(const CellStyle&) const = default;
  // Whether an erase in this style leaves cells that look like blanks of it
  // (underline and reverse are not part of an erase).
  bool Erasable() const { return !underline && !reverse; }
};
// The style of an attribute. Without colours (Mono) and without the
// screen's main colours, the look of a monochrome adapter: intensity as
// bold, foreground 1 underlined, 70h reversed, black on black hidden.
// With the screen's main background known (main_bg 0..7), a cell shows how
// it differs from the main colours, so that a bar stays visible whatever
// its colours: another background in reverse; on the main background,
// a foreground other than the main one (main_fg 0..15) underlined
// (foreground 1 when main_fg is not given); text in exactly its
// background's colour hidden; intensity bold.
CellStyle StyleOf(uint8_t attr, ColorMode mode, int main_bg = -1, int main_fg = -1);

// The screen's main colours: the background (0..7) most cells have, and the
// foreground (0..15) most cells of that background have; of two equally
// common ones the lower.
int MainBackground(const uint8_t* vram);
int MainForeground(const uint8_t* vram, int main_bg);

// On a terminal of 24 rows one of the 25 rows is left out of view. The rule:
//   - the row that matters is never left out: the row the program named
//     (KeepRowInView), else the cursor's row; the console leaves the cursor
//     where the program last wrote or placed it, shown or not, so it is
//     the newest prompt, message or bar;
//   - a row that shows nothing (blanks in one background) is left out: the
//     one left out before if it still shows nothing, else the lowest such;
//   - when every row shows something, row 25 is left out, or row 1 when
//     row 25 is the row that matters.
// Rows count from 0 here; `previous` is the row left out before, or -1.
int RowToLeaveOut(const uint8_t* vram, int row_that_matters, int previous);

// The SGR sequence that takes the terminal from style `from` to style `to`
// (from == nullptr: the terminal's state is unknown). Empty when nothing
// changes. Only what changed is sent; when an attribute must be switched
// off, the sequence starts with 0 and sets everything again.
std::string SgrChange(const CellStyle* from, const CellStyle& to);

// The diffing writer. It remembers what the terminal shows (characters,
// styles, the cursor, the current SGR) and produces, per frame, the bytes
// that change only what differs.
//
// Where the 80x25 screen covers the whole terminal and the terminal erases
// in the current colours, the first frame clears in the style most blank
// cells have. Otherwise it clears in the terminal's default colours and
// then writes the screen's cells, so that a larger window keeps its default
// colours outside the screen and a terminal that erases in its default
// colours (screen, vt100) still shows every background. Runs of blanks to
// the end of a row are erased (EL, or ECH on a wider terminal) where the
// erase leaves them as they should look: in any colours where the terminal
// erases in the current colours, elsewhere only in the terminal's own
// default colours; other blanks are written. Cursor moves are the shortest
// of CUP, CHA, CUF, and CR with line feeds to the start of a lower row.
class ScreenWriter {
 public:
  explicit ScreenWriter(const TerminalProfile& profile);
  // A terminal that erases in the current colours.
  ScreenWriter(ColorMode mode, bool utf8);

  // The terminal's size (the cursor's wrap at the right edge, whether the
  // screen covers the terminal). Rows beyond 25 stay unused.
  void SetTerminalSize(int cols, int rows);
  void SetTerminalWidth(int cols) { SetTerminalSize(cols, term_rows_); }
  // The screen row (0-based) left out of view on a terminal of 24 rows, or
  // -1 for none; a change repaints everything.
  void SetLeftOutRow(int row);
  int LeftOutRow() const { return left_out_; }

  // Forget what the terminal shows: the next frame clears and repaints all.
  void Invalidate();
  // Forget only where the cursor is and which SGR is on (someone else wrote
  // to the terminal but the cells are as they were).
  void ForgetCursorAndSgr();

  // The bytes of one frame: changed spans, then the hardware cursor.
  std::string Frame(const uint8_t* vram, const CursorState& cursor);

  // The bytes that set the terminal's SGR to the given attribute (at exit:
  // the colours the program last chose stay on).
  std::string SgrFor(uint8_t attr);
  // A cursor move to a 0-based cell of the screen (CSI H, or CSI G on the
  // same row); a row left out of view goes to the row below it.
  std::string MoveTo(int col, int row);

  ColorMode mode() const { return mode_; }
  bool utf8() const { return utf8_; }
  const CellStyle& Style(uint8_t attr) const { return styles_[attr]; }

 private:
  // A style index: a canonical attribute (0..255), or the terminal's own
  // default colours (what a clear in SGR 0 leaves).
  static constexpr int kDefaultStyle = 256;
  struct Shown {
    uint8_t ch = 0;      // normalised character (blanks as 20h)
    uint16_t style = 0;  // canonical attribute, or kDefaultStyle
    bool operator==(const Shown&) const = default;
  };
  void BuildStyles(int main_bg, int main_fg);
  const CellStyle& StyleAt(int style) const;
  Shown Want(const uint8_t* vram, int i) const;
  bool Changed(const uint8_t* vram, int i) const { return Want(vram, i) != shown_[i]; }
  bool CoversTerminal() const;
  int TermRow(int row) const;

  // The steps of a frame.
  void FollowMainColours(const uint8_t* vram);
  void ClearTerminal(std::string& out, const uint8_t* vram);
  void UpdateRow(std::string& out, const uint8_t* vram, int row);
  int WriteSpan(std::string& out, const uint8_t* vram, int row, int col);
  void WriteCell(std::string& out, const uint8_t* vram, int row, int col);
  bool ErasesAs(int style) const;
  bool EraseToRowEnd(std::string& out, const uint8_t* vram, int row, int col, bool changed_here);
  int CheapRowStart(int row, int col) const;
  bool BlankToRowEnd(int col) const;
  int CheapGapEnd(const uint8_t* vram, int row, int col) const;
  void PlaceCursor(std::string& out, const CursorState& cursor);

  std::string MoveBytes(int col, int term_row) const;
  void AppendMove(std::string& out, int col, int term_row);
  void AppendStyle(std::string& out, int style);

  ColorMode mode_;
  bool utf8_;
  bool erase_in_color_;
  int term_cols_ = kScreenCols, term_rows_ = kScreenRows;
  int left_out_ = -1;
  int main_attr_ = -1;  // Mono: the main colours (bg * 16 + fg) the styles follow
  std::array<CellStyle, 256> styles_;
  std::array<uint8_t, 256> canon_;
  std::array<std::string, 256> glyphs_;
  std::array<bool, 256> blank_;  // shown as a space: compared as 20h
  int blank_from_ = kScreenCols;  // the row being updated: where its last run of one erasable blank begins
  int default_canon_ = -1;      // the attribute whose style is the terminal's default, or -1
  std::array<Shown, kScreenCols * kScreenRows> shown_;
  bool valid_ = false;       // shown_ is what the terminal shows
  int cur_col_ = -1, cur_row_ = -1;  // terminal cell of the cursor; -1: unknown
  int sgr_ = -1;             // style index of the SGR in force, -1 unknown
  int cursor_visible_ = -1;  // -1 unknown
};
