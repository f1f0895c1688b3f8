// The line field editor on the headless console: one table of start text,
// place, keys, and the result, the flag, the field's cells and the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/editfield.h"
#include "common/keymouse.h"
#include "common/screen.h"
#include "support/headless.h"
#include "platform/crt.h"
#include "platform/video.h"

namespace {

using Keys = std::vector<InputEvent>;

InputEvent Ext(uint8_t scan) { return InputEvent::Ext(scan); }
InputEvent Ch(uint8_t c) { return InputEvent::Char(c); }
// Backspace, Enter and Esc arrive as plain characters (8, 13 and 27). The others carry a scan
// code, which becomes a key code by adding 128, so Home is 71 + 128 = 199.
const InputEvent kHome = Ext(ScanHome), kLeft = Ext(ScanLeft), kRight = Ext(ScanRight),
                 kEnd = Ext(ScanEnd), kIns = Ext(ScanIns), kDel = Ext(ScanDel), kBs = Ch(KeyBackspace),
                 kEnter = Ch(KeyEnter), kEsc = Ch(KeyEsc);

// The cast to an unsigned byte keeps a character above 127 from turning negative where char is
// signed.
Keys Type(std::string_view s) {
  Keys k;
  for (char c : s) k.push_back(Ch(static_cast<uint8_t>(c)));
  return k;
}

// A braced key such as {kEnter} becomes a list of one, so single keys and typed text can be mixed.
// Seq({{kHome}, Type("ab"), {kEnter}}) gives four events in that order.
Keys Seq(std::initializer_list<Keys> parts) {
  Keys all;
  for (const Keys& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Keys Times(int n, InputEvent e) { return Keys(static_cast<size_t>(n), e); }

// The rows of Cases() fill this by position, so a field added or moved here means changing every
// row.
struct Case {
  const char* what;
  std::string text;  // the caller's text
  // These go to EditField as they stand and may not fit the screen; shown_column holds the place
  // expected after correction.
  int column, row, width;
  // The list has to end with Enter or Esc, otherwise EditField asks for more keys than there are.
  // Scan codes above 127 are here because adding 128 to them no longer fits a byte: Alt+Down is
  // 160 + 128 = 288, which cut to a byte would be 32, a blank, and Ctrl+Up is 141 + 128 = 269,
  // which would be 13, Enter.
  Keys keys;
  std::string result;   // text after the call
  // 0 when Enter ended the field, 1 when Esc did.
  int16_t escaped;
  int shown_column;     // where the field is drawn
  // Must be exactly width characters long, since it is compared with that many cells. After Esc it
  // can differ from result, because the screen keeps the edits that the caller's text does not
  // get.
  std::string shown;    // its cells, "_" padding included
  // One past the text while there is room, else the last cell: "AB" at column 10 in 5 cells ends
  // at 12, but "ABCD" in 4 cells ends at 13, not 14.
  int cursor_column;    // absolute column of the cursor at the end
};

const std::vector<Case>& Cases() {
  // Two rules give most of the numbers below. A field that would pass column 80 is moved left
  // until it ends there: width 12 at column 75 starts at 80 - 12 + 1 = 69. In a full field the
  // cursor sits on the last character, so typing "xy" over "ABCD" in 4 cells replaces D with x,
  // then x with y, and leaves "ABCy".
  static const std::vector<Case> cases = {
      {"empty field, Enter", "", 34, 23, 12, {kEnter}, "", 0, 34, "____________", 34},
      {"typing appends in overwrite mode", "", 34, 23, 12, Seq({Type("ab1"), {kEnter}}), "ab1", 0,
       34, "ab1_________", 37},
      {"overwrite from Home", "HELLO", 10, 5, 8, Seq({{kHome}, Type("ab"), {kEnter}}), "abLLO", 0,
       10, "abLLO___", 12},
      {"insert from Home", "HELLO", 10, 5, 8, Seq({{kHome, kIns}, Type("ab"), {kEnter}}), "abHELLO",
       0, 10, "abHELLO_", 12},
      {"insert in the middle", "ABCD", 10, 5, 6, Seq({{kHome, kRight, kIns}, Type("x"), {kEnter}}),
       "AxBCD", 0, 10, "AxBCD_", 12},
      {"Insert twice is overwrite again", "ABCD", 10, 5, 6,
       Seq({{kHome, kIns, kIns}, Type("x"), {kEnter}}), "xBCD", 0, 10, "xBCD__", 11},
      {"full field: cursor on the last character, overwrite replaces it", "ABCD", 10, 5, 4,
       Seq({Type("xy"), {kEnter}}), "ABCy", 0, 10, "ABCy", 13},
      {"overwrite keeps replacing the last cell", "", 10, 5, 3, Seq({Type("abcde"), {kEnter}}),
       "abe", 0, 10, "abe", 12},
      {"insert mode, full field: typed characters dropped", "ABCD", 10, 5, 4,
       Seq({{kIns, kHome}, Type("zz"), {kEnter}}), "ABCD", 0, 10, "ABCD", 10},
      {"insert mode fills up, then drops", "", 10, 5, 3, Seq({{kIns}, Type("abcd"), {kEnter}}),
       "abc", 0, 10, "abc", 12},
      {"text longer than the field, Enter returns it cut", "ABCDEFGH", 10, 5, 5, {kEnter}, "ABCDE",
       0, 10, "ABCDE", 14},
      {"text longer than the field, Esc leaves it whole", "ABCDEFGH", 10, 5, 5,
       Seq({{kHome}, Type("z"), {kEsc}}), "ABCDEFGH", 1, 10, "zBCDE", 11},
      {"Esc after edits keeps the caller's text", "ABC", 10, 5, 8, Seq({Type("xy"), {kEsc}}),
       "ABC", 1, 10, "ABCxy___", 15},
      {"column 75, width 12: moved to column 69", "", 75, 3, 12, {kEnter}, "", 0, 69,
       "____________", 69},
      {"width 80 at column 5: moved to column 1", "Q", 5, 3, 80, {kEnter}, "Q", 0, 1,
       "Q" + std::string(79, '_'), 2},
      {"column 0 taken as 1", "ab", 0, 4, 4, {kEnter}, "ab", 0, 1, "ab__", 3},
      {"column 81 taken as 1", "ab", 81, 4, 4, {kEnter}, "ab", 0, 1, "ab__", 3},
      {"Backspace in the first cell does nothing", "ABC", 10, 5, 6, {kHome, kBs, kEnter}, "ABC", 0,
       10, "ABC___", 10},
      {"Backspace at the end", "ABC", 10, 5, 6, {kBs, kEnter}, "AB", 0, 10, "AB____", 12},
      {"Backspace in the middle", "ABC", 10, 5, 6, {kLeft, kBs, kEnter}, "AC", 0, 10, "AC____",
       11},
      {"Delete after the last character does nothing", "ABC", 10, 5, 6, {kDel, kEnter}, "ABC", 0,
       10, "ABC___", 13},
      {"Delete at the cursor", "ABC", 10, 5, 6, {kHome, kDel, kEnter}, "BC", 0, 10, "BC____", 10},
      {"Delete on the last character of a full field", "ABCD", 10, 5, 4, {kDel, kEnter}, "ABC", 0,
       10, "ABC_", 13},
      {"an extended key above scan code 127 is dropped", "ABC", 10, 5, 6,
       Seq({{Ext(132)}, Type("x"), {kEnter}}), "ABCx", 0, 10, "ABCx__", 14},
      {"Alt+Down types no blank", "ABC", 10, 5, 6, Seq({{Ext(ScanAltDown)}, Type("x"), {kEnter}}),
       "ABCx", 0, 10, "ABCx__", 14},
      {"Ctrl+Up does not end the field", "ABC", 10, 5, 6,
       Seq({{Ext(ScanCtrlUp)}, Type("x"), {kEnter}}), "ABCx", 0, 10, "ABCx__", 14},
      {"Ctrl+PgUp and F12 are dropped", "", 10, 5, 6,
       Seq({{Ext(ScanCtrlPgUp), Ext(ScanF12)}, Type("ok"), {kEnter}}), "ok", 0, 10, "ok____", 12},
      {"199 typed directly acts as Home", "ABC", 10, 5, 6, Seq({{Ch(KeyHome)}, Type("x"), {kEnter}}),
       "xBC", 0, 10, "xBC___", 11},
      {"203 typed directly acts as Left", "ABC", 10, 5, 6, Seq({{Ch(KeyLeft)}, Type("x"), {kEnter}}),
       "ABx", 0, 10, "ABx___", 13},
      {"other codes of 128 and more are ignored", "ABC", 10, 5, 6,
       Seq({{Ch(200), Ch(0x84), Ch(255)}, Type("x"), {kEnter}}), "ABCx", 0, 10, "ABCx__", 14},
      {"control characters and 127 are ignored", "ABC", 10, 5, 6,
       Seq({{Ch(KeyTab), Ch(1), Ch(127), Ch(10)}, {kEnter}}), "ABC", 0, 10, "ABC___", 13},
      {"extended keys that are not field keys are ignored", "ABC", 10, 5, 6,
       {Ext(ScanUp), Ext(ScanDown), Ext(ScanF1), Ext(ScanPgUp), kEnter}, "ABC", 0, 10, "ABC___", 13},
      {"End in the last cell does not move", "ABCD", 10, 5, 4, {kEnd, kEnter}, "ABCD", 0, 10,
       "ABCD", 13},
      {"End of a full field goes to the last cell", "ABCD", 10, 5, 4, {kHome, kEnd, kEnter}, "ABCD",
       0, 10, "ABCD", 13},
      {"End goes one after the last character", "AB", 10, 5, 5, {kHome, kEnd, kEnter}, "AB", 0, 10,
       "AB___", 12},
      {"Right stops one after the last character", "AB", 10, 5, 5,
       Seq({{kHome}, Times(5, kRight), Type("x"), {kEnter}}), "ABx", 0, 10, "ABx__", 13},
      {"Right never goes beyond the last cell", "ABCD", 10, 5, 4,
       Seq({{kHome}, Times(6, kRight), Type("z"), {kEnter}}), "ABCz", 0, 10, "ABCz", 13},
      {"Left stops in the first cell", "AB", 10, 5, 5,
       Seq({Times(4, kLeft), Type("q"), {kEnter}}), "qB", 0, 10, "qB___", 11},
      {"case is kept as typed", "", 10, 5, 8, Seq({Type("aB c~"), {kEnter}}), "aB c~", 0, 10,
       "aB c~___", 15},
  };
  return cases;
}

// Every cell '.' in 07h, so that cells outside the field can be checked.
void FillScreen() {
  // A cell is two bytes, the character first and its attribute after it.
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    VideoRam[i * 2] = '.';
    VideoRam[i * 2 + 1] = 0x07;
  }
}

TEST(EditField, Table) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    HeadlessBackend& hb = UseHeadless();
    InitScreen();
    // Filled last, so that the dots are what EditField finds on the screen.
    FillScreen();
    // One step for each key, so that the step counter compared below counts the keys that were
    // read.
    for (const InputEvent& e : c.keys) hb.AddStep({e});

    std::string text = c.text;
    // Neither 0 nor 1, so the check fails if EditField returns without setting the flag.
    int16_t escaped = 7;
    // An exception here leaves the whole test, so the rows after a failing one are not run.
    ASSERT_NO_THROW(EditField(c.column, c.row, c.width, 14, 1, text, escaped))
        << "the field read more keys than the script holds";
    // The opposite mistake: a field that ends too early, for example by taking Ctrl+Up for Enter,
    // leaves steps behind.
    EXPECT_EQ(hb.next_step, hb.script.size()) << "keys left unread";

    EXPECT_EQ(text, c.result);
    EXPECT_EQ(escaped, c.escaped);

    // A row off the screen is expected on row 1, the rule that RowOutsideTheScreenIsTakenAsOne
    // tests by itself.
    int row = c.row >= 1 && c.row <= 25 ? c.row : 1;
    EXPECT_EQ(ScreenText(c.shown_column, row, c.width), c.shown);
    // Colour 14 on background 1 is 1 * 16 + 14 = 0x1E. The padding must have it as well as the
    // text.
    for (int i = 0; i < c.width; ++i)
      EXPECT_EQ(ScreenAttr(c.shown_column + i, row), 0x1E) << "cell " << i;
    // The neighbouring cells must still hold their dots. A field at column 1 has no cell to its
    // left, and one that ends in column 80, such as 69 + 12 = 81, has none to its right.
    if (c.shown_column > 1) {
      EXPECT_EQ(ScreenChar(c.shown_column - 1, row), '.');
    }
    if (c.shown_column + c.width <= 80) {
      EXPECT_EQ(ScreenChar(c.shown_column + c.width, row), '.');
    }
    // Nothing else on the screen was touched.
    int changed = 0;
    // Either byte counts as a change, so a stray attribute is found even where the character is
    // still a dot.
    for (int i = 0; i < kScreenCols * kScreenRows; ++i)
      if (VideoRam[i * 2] != '.' || VideoRam[i * 2 + 1] != 0x07) ++changed;
    int dots_in_field = 0;
    for (char ch : c.shown) dots_in_field += ch == '.';
    EXPECT_EQ(changed, c.width - dots_in_field);

    EXPECT_EQ(WhereX(), c.cursor_column);
    EXPECT_EQ(WhereY(), row);
  }
}

// The step alone: one key on one edit, without a screen.
struct StepCase {
  const char* what;
  std::string text;
  // The cursor is counted from 1 inside the field, not in screen columns as in Case.
  int width, cursor;
  bool insert;
  // Characters, extended keys and mouse codes share this one range of numbers, so the step must
  // ignore codes such as MouseLeftButton (133) instead of storing them as text.
  KeyCode key;
  std::string text_after;
  int cursor_after;
  bool insert_after;
  // Not simply a comparison of before and after: Insert flips the mode yet gives Nothing, End in
  // the last cell gives CursorMoved with the cursor where it was, and a character dropped by a
  // full field in insert mode gives TextChanged.
  FieldOutcome outcome;
};

TEST(ApplyFieldKey, Table) {
  using O = FieldOutcome;
  // Where a key depends on room, the rows come in pairs: 'x' over the end of "AB" in 5 cells moves
  // the cursor from 3 to 4, while over the C of "ABC" in 3 cells it stays at 3.
  const std::vector<StepCase> cases = {
      {"Left", "AB", 5, 3, false, KeyLeft, "AB", 2, false, O::CursorMoved},
      {"Left in the first cell", "AB", 5, 1, false, KeyLeft, "AB", 1, false, O::Nothing},
      {"Right", "AB", 5, 1, false, KeyRight, "AB", 2, false, O::CursorMoved},
      {"Right after the last character", "AB", 5, 3, false, KeyRight, "AB", 3, false, O::Nothing},
      {"Right in the last cell", "ABC", 3, 3, false, KeyRight, "ABC", 3, false, O::Nothing},
      {"Home", "ABC", 5, 3, false, KeyHome, "ABC", 1, false, O::CursorMoved},
      {"End", "AB", 5, 1, false, KeyEnd, "AB", 3, false, O::CursorMoved},
      {"End of a full field", "ABC", 3, 1, false, KeyEnd, "ABC", 3, false, O::CursorMoved},
      {"End in the last cell places the cursor", "ABC", 3, 3, false, KeyEnd, "ABC", 3, false,
       O::CursorMoved},
      {"Insert on", "AB", 5, 1, false, KeyIns, "AB", 1, true, O::Nothing},
      {"Insert off", "AB", 5, 1, true, KeyIns, "AB", 1, false, O::Nothing},
      {"Delete", "ABC", 5, 2, false, KeyDel, "AC", 2, false, O::TextChanged},
      {"Delete after the last character", "AB", 5, 3, false, KeyDel, "AB", 3, false, O::Nothing},
      {"Backspace", "ABC", 5, 3, false, KeyBackspace, "AC", 2, false, O::TextChanged},
      {"Backspace in the first cell", "ABC", 5, 1, false, KeyBackspace, "ABC", 1, false, O::Nothing},
      {"Enter", "AB", 5, 2, false, KeyEnter, "AB", 2, false, O::Entered},
      {"Esc", "AB", 5, 2, false, KeyEsc, "AB", 2, false, O::Escaped},
      {"overwrite", "AB", 5, 1, false, 'x', "xB", 2, false, O::TextChanged},
      {"overwrite appends", "AB", 5, 3, false, 'x', "ABx", 4, false, O::TextChanged},
      {"overwrite in the last cell stays there", "ABC", 3, 3, false, 'x', "ABx", 3, false,
       O::TextChanged},
      {"insert", "AB", 5, 1, true, 'x', "xAB", 2, true, O::TextChanged},
      {"insert into a full field drops the character", "ABC", 3, 1, true, 'x', "ABC", 1, true,
       O::TextChanged},
      {"insert fills the last cell and stays", "AB", 3, 3, true, 'x', "ABx", 3, true, O::TextChanged},
      {"blank and tilde are printable", "", 3, 1, false, '~', "~", 2, false, O::TextChanged},
      {"Tab is ignored", "AB", 5, 1, false, KeyTab, "AB", 1, false, O::Nothing},
      {"127 is ignored", "AB", 5, 1, false, 127, "AB", 1, false, O::Nothing},
      {"Up is ignored", "AB", 5, 1, false, KeyUp, "AB", 1, false, O::Nothing},
      {"a mouse code is ignored", "AB", 5, 1, false, MouseLeftButton, "AB", 1, false, O::Nothing},
  };
  for (const StepCase& c : cases) {
    FieldEdit f;
    f.text = c.text;
    f.width = c.width;
    f.cursor = c.cursor;
    // A copy, because the step switches the mode through this argument and the table row is const.
    bool insert = c.insert;
    const FieldOutcome outcome = ApplyFieldKey(f, c.key, insert);
    EXPECT_EQ(outcome, c.outcome) << c.what;
    EXPECT_EQ(f.text, c.text_after) << c.what;
    EXPECT_EQ(f.cursor, c.cursor_after) << c.what;
    EXPECT_EQ(insert, c.insert_after) << c.what;
  }
}

// The text is cut to the width first, then the cursor goes one after it or to the last cell,
// whichever is less: "AB" in 5 cells gives 3, "ABCDEFGH" in 5 is cut to "ABCDE" and gives 5, and
// empty text gives 1.
TEST(StartFieldEdit, CutsTheTextAndPlacesTheCursor) {
  struct {
    const char* text;
    int width;
    const char* kept;
    int cursor;
  } cases[] = {
      {"", 12, "", 1}, {"AB", 5, "AB", 3}, {"ABCD", 4, "ABCD", 4}, {"ABCDEFGH", 5, "ABCDE", 5},
  };
  for (const auto& c : cases) {
    const FieldEdit f = StartFieldEdit(c.text, c.width);
    EXPECT_EQ(f.text, c.kept) << c.text;
    EXPECT_EQ(f.width, c.width) << c.text;
    EXPECT_EQ(f.cursor, c.cursor) << c.text;
  }
}

TEST(EditField, RowOutsideTheScreenIsTakenAsOne) {
  // The values just outside both ends of 1..25, and a negative one.
  for (int bad_row : {0, 26, -3}) {
    SCOPED_TRACE(bad_row);
    HeadlessBackend& hb = UseHeadless();
    InitScreen();
    FillScreen();
    // \r is character 13, Enter, which ends the field after one letter; the cursor then stands at
    // 20 + 1 = 21.
    hb.AddKeys("k\r");
    std::string text;
    int16_t escaped = 0;
    ASSERT_NO_THROW(EditField(20, bad_row, 3, 7, 0, text, escaped));
    EXPECT_EQ(text, "k");
    EXPECT_EQ(ScreenText(20, 1, 3), "k__");
    EXPECT_EQ(WhereY(), 1);
    EXPECT_EQ(WhereX(), 21);
  }
}

// The keys of both calls are scripted at the start, so the first call must stop at its own Enter
// and leave the rest for the second.
TEST(EditField, EachCallStartsInOverwriteMode) {
  HeadlessBackend& hb = UseHeadless();
  InitScreen();
  hb.AddExtended(ScanIns);  // Insert, then Enter: the first call ends in insert mode
  hb.AddKeys("\r");
  hb.AddExtended(ScanHome);  // second call: Home, x, Enter
  hb.AddKeys("x\r");
  std::string text = "AB";
  int16_t escaped = 0;
  ASSERT_NO_THROW(EditField(5, 5, 4, 7, 0, text, escaped));
  EXPECT_EQ(text, "AB");
  // If insert mode had lasted from the first call, x typed at Home would give "xAB", which fits in
  // the 4 cells; overwriting gives "xB".
  ASSERT_NO_THROW(EditField(5, 5, 4, 7, 0, text, escaped));
  EXPECT_EQ(text, "xB");
  EXPECT_EQ(ScreenText(5, 5, 4), "xB__");
}

}  // namespace
