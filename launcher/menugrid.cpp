#include "launcher/menugrid.h"

#include "common/ioerror.h"
#include "common/wincursor.h"
#include "launcher/zebpick.h"
#include "platform/crt.h"
#include "platform/program.h"

GridGeometry Grid;

namespace {
const std::string& TopicOf(int16_t index) {
  const MenuEntry* table = MenuLevel == MenuLevelKind::Main ? MainMenuTable : SubMenuTable;
  return table[index].Topic;
}

[[noreturn]] void StopInvalidFile() {
  FinishBatchHead();
  ResetScreen();
  WriteLn("*** Invalid file ***");
  Write("Press any key to end program.");
  if (ReadKey() == 0) ReadKey();  // an extended key: its scan code too
  ClrScr();
  ProgramEnd(0);
}

[[noreturn]] void LeaveMainMenu() {
  TextColor(LauncherSettings.DosTextColor);
  CursorOn();
  TextBackground(LauncherSettings.DosBackgroundColor);
  ClrScr();
  ProgramEnd(0);
}

void SetNormalColours() {
  TextColor(LauncherSettings.TextColor);
  TextBackground(LauncherSettings.BackgroundColor);
}

void SetBarColours() {
  TextColor(LauncherSettings.TextOnBarColor);
  TextBackground(LauncherSettings.BarColor);
}
}  // namespace

void ComputeGrid(int16_t count, GridGeometry& grid) {
  grid.RowsPerColumn = static_cast<int16_t>((count + 2) / 3);
  grid.ColumnWidth = static_cast<int16_t>(20 + (75 - 3 * 20) / 3);
  grid.LeftMargin = static_cast<int16_t>(80 - 3 * grid.ColumnWidth);
}

void EntryPosition(int16_t index, int16_t& column, int16_t& row) {
  int16_t rows = Grid.RowsPerColumn > 0 ? Grid.RowsPerColumn : 1;
  column = static_cast<int16_t>(Grid.LeftMargin + (index - 1) / rows * Grid.ColumnWidth);
  row = static_cast<int16_t>((index - 1) % rows + 1);
}

void DrawEntry(int16_t index, const std::string& topic) {
  if (EntryCount < 1) StopInvalidFile();
  int16_t column = 0, row = 0;
  EntryPosition(index, column, row);
  GotoXY(column, row);
  if (topic.empty()) return;
  std::string shown = topic;
  if (shown[0] >= 'a' && shown[0] <= 'z') shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
  Write(shown);
}

void ShowMenu(int16_t count, int16_t& currentEntry) {
  ComputeGrid(count, Grid);
  SetNormalColours();
  ClrScr();
  for (int16_t i = 1; i <= count; ++i) DrawEntry(i, TopicOf(i));
  SelectEntry(count, currentEntry);
}

void SelectEntry(int16_t count, int16_t& currentEntry) {
  int16_t previous = 0;
  if (currentEntry < 1 || currentEntry > count) currentEntry = 1;
  KeyCode code = 0;
  do {
    if (previous != 0 && previous != currentEntry) {
      SetNormalColours();
      DrawEntry(previous, TopicOf(previous));
    }
    SetBarColours();
    DrawEntry(currentEntry, TopicOf(currentEntry));
    previous = currentEntry;
    FinishBatchHead();  // the first menu is drawn: now the head's rewrite
    // A terminal that shows 24 of the 25 rows keeps the bar's row in view
    // while the menu waits; what comes after the key is the cursor's again.
    int16_t column = 0, row = 0;
    EntryPosition(currentEntry, column, row);
    KeepRowInView(row);
    code = ReadKeyCode(static_cast<uint16_t>(LauncherSettings.ZebButtonDelay));
    KeepRowInView(0);
    MoveSelection(code, currentEntry);
  } while (code != KeyEnter && code != KeyEsc && code != MouseRightButton && code != MouseLeftButton);
}

void MoveSelection(KeyCode code, int16_t& currentEntry) {
  const int16_t n = EntryCount;
  const int16_t r = Grid.RowsPerColumn > 0 ? Grid.RowsPerColumn : static_cast<int16_t>(1);
  int16_t& c = currentEntry;
  switch (code) {
    case KeyEnter:
    case MouseLeftButton:
      break;
    case KeyEsc:
    case MouseRightButton:
      if (MenuLevel == MenuLevelKind::Main) LeaveMainMenu();
      BackedOut = true;
      break;
    case KeyHome:
      c = 1;
      break;
    case KeyEnd:
      c = n;
      break;
    case KeyUp:
    case MouseUp:
      c = c > 1 ? static_cast<int16_t>(c - 1) : n;
      break;
    case KeyDown:
    case MouseDown:
      c = c < n ? static_cast<int16_t>(c + 1) : static_cast<int16_t>(1);
      break;
    case KeyRight:
    case MouseRight:
      c = c + r <= n ? static_cast<int16_t>(c + r) : static_cast<int16_t>(c % r + 1);
      break;
    case KeyLeft:
    case MouseLeft:
      if (c - r > 0) {
        c = static_cast<int16_t>(c - r);
      } else if (n >= 2) {
        if (c == 1) c = static_cast<int16_t>(r + 1);
        c = static_cast<int16_t>(2 * r + c - 1);
        if (c > n) c = static_cast<int16_t>(c - r);
      }
      break;
    case KeyPgDn:
      while (c < n && c % r != 0) ++c;
      break;
    case KeyPgUp:
      while (c > 1 && c % r != 1) --c;
      break;
    default:
      Beep();
      break;
  }
}

void Beep() {
  Sound(220);
  Delay(100);
  NoSound();
}
