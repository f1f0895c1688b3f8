/*
 * Lays out and runs a boxed pick list on the text screen of 80 by 25. The menu is copied into a
 * layout, where its options are corrected, hot-key prefixes added, the entries brought to one
 * width and the box placed. Drawing, key handling and mouse hits read that layout, so it must be
 * built first. Entries count from 1, row by row from left to right. PickList joins the parts: it
 * reads a key, lets PickListKey work out the next entry without drawing, moves the bar, and
 * returns once an entry is chosen or the list is escaped.
 */
#include "setup/picklist.h"

#include <algorithm>

#include "common/listbar.h"
#include "common/screen.h"
#include "platform/crt.h"

namespace {
constexpr char kMarker = 16;         // a right-pointing triangle
constexpr char kUpperHalfBlock = static_cast<char>(223);
constexpr char kHorizontalLine = static_cast<char>(196);
constexpr int kScreenRowCount = 25;
constexpr int kScreenColumnCount = 80;

// Styles 1 to 4 need two side lines, style 5 only the shadow column on the left, and higher styles
// both.
int FrameColumnsOf(int style) {
  if (style == 0) return 0;
  if (style <= 4) return 2;
  if (style == 5) return 1;
  return 3;
}

// Style 5 needs its half-block top row and the shadow row; styles above it need two frame rows and
// the shadow row.
int FrameRowsOf(int style) {
  if (style == 0) return 0;
  if (style <= 5) return 2;
  return 3;
}

// Step 1: the options that depend on each other.
void AdjustOptions(PickMenu& m) {
  // The entry table holds 45; a list needs one entry to highlight.
  m.Count = static_cast<int16_t>(std::clamp<int>(m.Count, 1, kMaxPickItems));
  // Later steps divide by Columns, so it must not stay 0.
  if (m.Columns == 0) m.Columns = 1;
  if (m.Count == 10 && m.Numbering == NumberingDigits) m.Numbering = NumberingFunctionKeys;
  // The order of these tests matters: 30 entries with digits first become letters here, and the
  // next test then drops the letters because there are more than 26.
  if (m.Count > 10 && (m.Numbering == NumberingDigits || m.Numbering == NumberingFunctionKeys))
    m.Numbering = NumberingLetters;
  if (m.Numbering > NumberingFunctionKeys || m.Count > 26) m.Numbering = NumberingNone;
}

// Step 2: the hot-key prefixes in front of the entries.
void AddPrefixes(PickMenu& m) {
  for (int k = 1; k <= m.Count; ++k) {
    std::string prefix;
    switch (m.Numbering) {
      case NumberingDigits:
        prefix = std::to_string(k) + " ";
        break;
      case NumberingLetters:
        prefix = std::string(1, static_cast<char>('A' + k - 1)) + " ";
        break;
      case NumberingFunctionKeys:
        // With ten entries every prefix has four characters: "F1  " to "F10 ".
        prefix.assign(1, 'F');
        prefix += std::to_string(k);
        prefix += m.Count == 10 && k < 10 ? "  " : " ";
        break;
      default:
        break;
    }
    m.Items[k] = prefix + m.Items[k];
  }
}

// Steps 3 to 6: the common width of the entries, and the columns that fit.
void FitWidth(PickLayout& l) {
  PickMenu& m = l.Menu;
  l.ItemWidth = 0;
  for (int k = 1; k <= m.Count; ++k) l.ItemWidth = std::max<int>(l.ItemWidth, m.Items[k].size());
  if (m.FrameStyle > 9) m.FrameStyle = 0;
  l.FrameColumns = FrameColumnsOf(m.FrameStyle);
  l.FrameRows = FrameRowsOf(m.FrameStyle);
  // A margin that leaves no room for one column of entries would put the
  // box off the screen; it is narrowed to leave one.
  const int widest_margin = (kScreenColumnCount - 2 - l.FrameColumns) / 2;
  if (m.Margin > widest_margin) m.Margin = static_cast<uint8_t>(widest_margin);
  // Each column of entries costs ItemWidth + 1 cells, the extra one being for the marker in front
  // of the text.
  const int available = 79 - 2 * m.Margin - l.FrameColumns;
  int columns = m.Columns;
  if (columns * (l.ItemWidth + 1) > available) {
    // Cutting up to three characters is preferred to losing a column. With 77 cells and 3 columns,
    // width 27 needs 84 cells, but 3 * 25 = 75 fits, so the width becomes 77 / 3 - 1 = 24. Width
    // 30 fails this test and the list drops to 2 columns.
    if (columns * (l.ItemWidth - 2) <= available) {
      l.ItemWidth = available / columns - 1;  // the entries are cut
    } else {
      while (columns > 0 && columns * (l.ItemWidth + 1) > available) --columns;
      if (columns == 0) {
        l.ItemWidth = available - 1;
        columns = 1;
      }
    }
  }
  m.Columns = static_cast<uint8_t>(columns);
  // More columns than available cells give 0 - 1 = -1 above, which the cast to size_t below would
  // turn into a huge length.
  l.ItemWidth = std::max(l.ItemWidth, 0);
  for (int k = 1; k <= m.Count; ++k) m.Items[k].resize(static_cast<size_t>(l.ItemWidth), ' ');
}

// Steps 7 to 13: where the box lies.
void PlaceBox(PickLayout& l) {
  PickMenu& m = l.Menu;
  const int box_width = 2 * m.Margin + m.Columns * (l.ItemWidth + 1) + l.FrameColumns;
  l.Left = m.Left;
  if (l.Left == 0) {
    l.Left = (kScreenColumnCount - box_width) / 2;
    // A box of 79 columns would centre on column 0, off the screen.
    if (l.Left < 1) l.Left = 1;
  }
  // A box that would reach column 80 is moved left to end there: width 40 at Left 50 gives Right
  // 80 and Left 41.
  if (l.Left + box_width < kScreenColumnCount) {
    l.Right = l.Left + box_width;
  } else {
    l.Right = kScreenColumnCount;
    l.Left = kScreenColumnCount + 1 - box_width;
  }

  l.EntryRows = m.Count / m.Columns + (m.Count % m.Columns != 0 ? 1 : 0);
  l.HeaderRows = (m.Title.empty() ? 0 : 1) + (m.Subtitle.empty() ? 0 : 1);
  // One more row separates the headings from the entries, so a title alone counts 2 and a title
  // with a subtitle 3.
  if (l.HeaderRows > 0) ++l.HeaderRows;
  if (m.FrameStyle == 5) ++l.HeaderRows;
  int height = l.FrameRows + l.EntryRows + l.HeaderRows + (l.HeaderRows > 0 ? 1 : 0);
  if (height > kScreenRowCount) {
    // The entries that do not fit are neither shown nor selectable.
    const int rows = kScreenRowCount - l.FrameRows - l.HeaderRows - (l.HeaderRows > 0 ? 1 : 0);
    // Shortens the layout's copy, so code after this must use layout.Menu.Count, not the caller's.
    // 30 entries in one column with frame style 1 and a title need 35 rows; 20 rows are left for
    // entries, and Count becomes 20.
    m.Count = static_cast<int16_t>(m.Columns * rows);
    l.EntryRows = rows;
    height = kScreenRowCount;
  }

  l.Top = m.Top;
  if (l.Top == 0) l.Top = (kScreenRowCount - height) / 2 + 1;
  if (l.Top + height - 1 <= kScreenRowCount) {
    // The height includes the shadow row, which lies at Bottom + 1 for styles above 4, so Bottom
    // is one row higher there.
    l.Bottom = l.Top + height - 1 - (m.FrameStyle > 4 ? 1 : 0);
  } else {
    l.Bottom = m.FrameStyle > 4 ? kScreenRowCount - 1 : kScreenRowCount;
    l.Top = kScreenRowCount + 1 - height;
  }
}

void DrawItem(const PickLayout& l, int k, bool highlighted) { DrawListEntry(PickItemLook(l, k, highlighted)); }

KeyCode UpperCaseKey(KeyCode key) {
  return key >= 'a' && key <= 'z' ? static_cast<KeyCode>(key - 'a' + 'A') : key;
}
}  // namespace

// The steps build on each other: the prefixes count towards the entry width, and the box needs the
// final width and column count. The caller's menu is left unchanged.
void LayoutPickList(const PickMenu& menu, PickLayout& layout) {
  layout = PickLayout{};
  layout.Menu = menu;
  AdjustOptions(layout.Menu);
  AddPrefixes(layout.Menu);
  FitWidth(layout);
  PlaceBox(layout);
}

int PickItemColumn(const PickLayout& layout, int k) {
  const int columns = layout.Menu.Columns;
  return k % columns == 0 ? columns : k % columns;
}

// Gives the cell of the entry's first character; the marker goes one column before it. With 2
// columns, entry 5 is in column 1 of the third row. With Left 10, Margin 2, ItemWidth 12 and a
// frame, column 2 starts at 10 + 2 + 13 + 1 + 1 = 27.
void PickItemPlace(const PickLayout& layout, int k, int& column, int& row) {
  const PickMenu& m = layout.Menu;
  const int columns = m.Columns;
  const int c = PickItemColumn(layout, k);
  row = layout.Top + k / columns + (k % columns != 0 ? 1 : 0) + layout.HeaderRows -
        (m.FrameStyle == 0 ? 1 : 0);
  column = layout.Left + m.Margin + (c - 1) * (layout.ItemWidth + 1) + 1 +
           (m.FrameStyle != 0 ? 1 : 0);
}

void DrawPickList(const PickLayout& l, int selection) {
  const PickMenu& m = l.Menu;
  ClearArea(l.Left, l.Top, l.Right, l.Bottom, m.NormalFg, m.NormalBg);
  // The shadow falls to the left and below, so a box at column 1 has no room for it and gets none.
  if (m.FrameStyle >= 5 && l.Left > 1) {
    for (int row = l.Top + 1; row <= l.Bottom + 1; ++row) WriteColoured(l.Left - 1, row, m.NormalFg, 0, " ");
    WriteColoured(l.Left, l.Bottom + 1, m.NormalFg, 0, RepeatChar(l.Right - l.Left - 1, ' '));
  }
  if (m.FrameStyle >= 1 && m.FrameStyle <= 4) {
    DrawFrame(l.Left, l.Top, l.Right, l.Bottom, m.FrameFg, m.NormalBg, m.FrameStyle);
  } else if (m.FrameStyle == 5) {
    const size_t width = static_cast<size_t>(l.Right - l.Left + 1);
    WriteColoured(l.Left, l.Top, m.FrameFg, m.NormalBg, std::string(width, kUpperHalfBlock));
    WriteColoured(l.Left, l.Top + l.HeaderRows - 1, m.FrameFg, m.NormalBg,
                  std::string(width, kHorizontalLine));
  } else if (m.FrameStyle >= 6) {
    // Styles 6 to 9 are frames 1 to 4 with a shadow.
    DrawFrame(l.Left, l.Top, l.Right, l.Bottom, m.FrameFg, m.NormalBg, m.FrameStyle - 5);
  }
  const int heading_row = l.Top + (m.FrameStyle != 0 ? 1 : 0);
  if (!m.Title.empty()) WriteCentredBetween(l.Left, l.Right, heading_row, m.HighlightFg, m.NormalBg, m.Title);
  if (!m.Subtitle.empty()) {
    // Outside style 5, HeaderRows is 2 when the subtitle stands alone, and it then takes the
    // title's row.
    WriteCentredBetween(l.Left, l.Right, heading_row + (l.HeaderRows != 2 ? 1 : 0), m.HighlightFg,
                        m.NormalBg, m.Subtitle);
  }
  for (int k = 1; k <= m.Count; ++k) DrawItem(l, k, false);
  ShowListBar(PickItemLook(l, selection, true));
}

// Changes no state but next and outcome. For s within 1 to Count, next stays in that range too.
void PickListKey(const PickLayout& layout, int s, KeyCode key, int& next, PickOutcome& outcome) {
  const PickMenu& m = layout.Menu;
  const int count = m.Count;
  const int columns = m.Columns;
  const int c = PickItemColumn(layout, s);
  next = s;
  outcome = PickOutcome::Stay;
  key = UpperCaseKey(key);
  auto choose = [&](int n) {
    next = n;
    outcome = PickOutcome::Chosen;
  };
  switch (key) {
    case KeyEnter:
    case MouseLeftButton:
      outcome = PickOutcome::Chosen;
      return;
    case KeyEsc:
    case MouseRightButton:
      if (m.EscapeAllowed != 0) {
        outcome = PickOutcome::Escaped;
      } else {
        // Where escaping is not allowed, the key only moves the highlight to the last entry.
        next = count;
      }
      return;
    case KeyDown:
      next = s + columns;
      // Past the bottom: the top entry of the next column, from the last
      // column to the first. A list shorter than a row has no such entry.
      if (next > count) next = next % columns + 1;
      if (next > count) next = 1;
      return;
    case KeyUp:
      next = s - columns;
      if (next < 1) {
        // Past the top: the bottom entry of the previous column.
        next = s + columns * (count / columns) - columns - 1;
        if (next + columns <= count) next += columns;
        if (next < 1 || next > count) next = count;
      }
      return;
    case KeyRight:
    case KeySpace:
      next = s < count ? s + 1 : 1;
      return;
    case KeyLeft:
      next = s > 1 ? s - 1 : count;
      return;
    case KeyHome:
      next = 1;
      return;
    case KeyEnd:
      next = count;
      return;
    case MouseDown:
      // Unlike the arrow keys, pointer movements stop at the edges and do not wrap.
      if (s + columns <= count) next = s + columns;
      return;
    case MouseUp:
      if (s - columns >= 1) next = s - columns;
      return;
    case MouseLeft:
      if (c > 1) next = s - 1;
      return;
    case MouseRight:
      if (c < columns && s < count) next = s + 1;
      return;
    default:
      break;
  }
  if (key >= KeyF1 && key <= KeyF10) {
    const int n = key - KeyF1 + 1;
    if (m.Numbering == NumberingFunctionKeys && n <= count) choose(n);
  } else if (key >= '0' && key <= '9') {
    const int d = key - '0';
    // Digits also work in a list numbered with function keys, but its tenth entry needs F10, as 0
    // is refused.
    if ((m.Numbering == NumberingDigits || m.Numbering == NumberingFunctionKeys) && d >= 1 && d <= count)
      choose(d);
  } else if (key >= 'A' && key <= 'Z') {
    const int n = key - 'A' + 1;
    if (m.Numbering == NumberingLetters && n <= count) choose(n);
  }
}

ListEntryLook PickItemLook(const PickLayout& layout, int k, bool highlighted) {
  const PickMenu& m = layout.Menu;
  ListEntryLook look;
  PickItemPlace(layout, k, look.FirstColumn, look.Row);
  const int column = look.FirstColumn;
  if (highlighted) {
    look.Runs[0] = ListRun{column, m.Items[k], MakeAttribute(m.HighlightFg, m.HighlightBg)};
    look.Runs[1] = ListRun{column - 1, std::string(1, kMarker), MakeAttribute(m.FrameFg, m.HighlightBg)};
  } else {
    look.Runs[0] = ListRun{column, m.Items[k], MakeAttribute(m.NormalFg, m.NormalBg)};
    // The blank wipes the marker when the highlight leaves this entry.
    look.Runs[1] = ListRun{column - 1, " ", MakeAttribute(m.NormalFg, m.NormalBg)};
  }
  look.RunCount = 2;
  return look;
}

int PickItemAtCell(const PickLayout& layout, int column, int row) {
  for (int k = 1; k <= layout.Menu.Count; ++k) {
    int c = 0, r = 0;
    PickItemPlace(layout, k, c, r);
    // The marker's cell counts as part of the entry: text at column 20 with width 10 is hit from
    // 19 to 29.
    if (row == r && column >= c - 1 && column < c + layout.ItemWidth) return k;
  }
  return 0;
}

void PickList(const PickMenu& menu, int16_t& selection, int16_t& result) {
  PickLayout layout;
  LayoutPickList(menu, layout);
  // The layout may hold fewer entries than the caller's menu, so the starting entry is limited to
  // those that are shown.
  int s = std::clamp<int>(selection, 1, layout.Menu.Count);
  DrawPickList(layout, s);
  // A sideways pointer movement counts from three columns off the centre.
  HorizontalThreshold = 2;
  for (;;) {
    const KeyCode key = ReadKeyCode();
    // A button pressed on an entry chooses what it hits: the highlight goes
    // there first, then the button acts as it does anywhere.
    int from = s;
    int16_t column = 0, row = 0;
    if (ButtonCell(column, row)) {
      const int hit = PickItemAtCell(layout, column, row);
      // A press beside the entries leaves from at the highlighted entry, so the left button then
      // chooses that one.
      if (hit != 0) from = hit;
    }
    int next = from;
    PickOutcome outcome = PickOutcome::Stay;
    PickListKey(layout, from, key, next, outcome);
    if (next != s) {
      MoveListBar(PickItemLook(layout, s, false), PickItemLook(layout, next, true));
      s = next;
    }
    if (outcome != PickOutcome::Stay) {
      LeaveListBar();
      // Escaping stores the highlighted entry as well; only result tells the two endings apart.
      selection = static_cast<int16_t>(s);
      result = outcome == PickOutcome::Escaped ? 1 : 0;
      return;
    }
  }
}
