/*
 * Builds the setup screens and turns each answer into text stored in CurrentSetup. Two tables
 * drive the main menu: a row gives an entry its wording and names the settings field it edits, so
 * the chosen entry number leads by subtraction to a row and from there to the colour menu or the
 * value prompt. Nothing is written to disk here. The caller shows the main menu repeatedly until
 * the selection comes back as one of the two quit entries, then decides about saving.
 */
#include "setup/setupmenus.h"

#include <iterator>

#include "common/editfield.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/wincursor.h"
#include "platform/crt.h"
#include "setup/zebsetup.h"

const char* const ColorNames[16] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",       "Magenta",
    "Brown",     "Light gray", "Dark gray",   "Light blue", "Light green", "Light cyan",
    "Light red", "Light magenta", "Yellow",   "White",
};

namespace {
constexpr int kWhite = 15;
constexpr int kBlack = 0;

// The words the value entry's prompts are made of.
constexpr char kZeb[] = "ZEB ";
constexpr char kProgram[] = "Program ";
constexpr char kMouse[] = "mouse ";
constexpr char kSensitivity[] = "mickey sensitivity #";
constexpr char kHorizontal[] = "horizontal ";
constexpr char kVertical[] = "vertical ";
constexpr char kThreshold[] = "threshod speed in mickeys / second";
constexpr char kButtonDelay[] = "right/left button delay in ms";

// Both setup menus: one column, letters, centred from row 2 under the
// heading frame, white on black, no way out by Esc.
void FillSetupMenu(PickMenu& menu, const std::string& title, const std::string& subtitle) {
  // Clears entries and Count left from an earlier use, so the caller has to fill Items and set
  // Count after this call.
  menu = PickMenu{};
  menu.Title = title;
  menu.Subtitle = subtitle;
  menu.Columns = 1;
  menu.Numbering = NumberingLetters;
  menu.Left = 0;
  menu.Top = 2;
  menu.FrameStyle = 5;
  menu.HighlightFg = kWhite;
  menu.HighlightBg = kBlack;
  menu.NormalFg = kWhite;
  menu.NormalBg = kBlack;
  menu.FrameFg = kWhite;
  menu.Margin = 3;
  menu.EscapeAllowed = 0;
}

// The decimal text of a field's number, without leading zeros.
std::string Decimal(const std::string& field) { return NumberToText(TextToNumber(field)); }

// One colour entry of the main menu. The member pointer lets the same row read the field for
// display and hand it over for editing; all16 false limits the choice to colours 0 to 7.
struct ColorEntry {
  const char* text;
  std::string SetupSettings::*field;
  const char* def;
  bool all16;
  const char* caption;
};

// Row order is menu order: row 0 is entry 1, row 5 is entry 6.
constexpr ColorEntry kColorEntries[] = {
    {"Background color (", &SetupSettings::BackgroundColor, "01", false, "Background"},
    {"Text color (", &SetupSettings::TextColor, "14", true, "Text"},
    {"Text on bar color (", &SetupSettings::TextOnBarColor, "14", true, "Text on bar"},
    {"Bar color (", &SetupSettings::BarColor, "04", false, "Bar"},
    {"DOS background color (", &SetupSettings::DosBackgroundColor, "00", false, "DOS background"},
    {"DOS text color (", &SetupSettings::DosTextColor, "15", true, "DOS text"},
};

// One numeric entry. text is the menu wording, while who, what1 and what2 are joined into the
// prompt; high is the largest accepted value, the smallest being 1 for every row.
struct ValueEntry {
  const char* text;
  std::string SetupSettings::*field;
  const char* def;
  int16_t high;
  const char* who;    // "ZEB " or "Program "
  const char* what1;  // "horizontal ", "vertical " or ""
  const char* what2;  // the last word
};

// These rows follow the colours as entries 7 to 13. No high exceeds 999, so an accepted value fits
// the three digits it is stored in.
constexpr ValueEntry kValueEntries[] = {
    {"ZEB mouse horizontal sensitivity (", &SetupSettings::ZebMouseHorizontal, "050", 100, kZeb,
     kHorizontal, kSensitivity},
    {"ZEB mouse vertical sensitivity (", &SetupSettings::ZebMouseVertical, "050", 100, kZeb, kVertical,
     kSensitivity},
    {"ZEB mouse threshold speed (", &SetupSettings::ZebMouseThreshold, "050", 100, kZeb, "", kThreshold},
    {"Program mouse horizontal sensitivity (", &SetupSettings::ProgramMouseHorizontal, "050", 100,
     kProgram, kHorizontal, kSensitivity},
    {"Program mouse vertical sensitivity (", &SetupSettings::ProgramMouseVertical, "050", 100, kProgram,
     kVertical, kSensitivity},
    {"Program mouse threshod speed (", &SetupSettings::ProgramMouseThreshold, "050", 100, kProgram, "",
     kThreshold},
    {"ZEB mouse right/left button delay in ms (", &SetupSettings::ZebButtonDelay, "150", 999, kZeb, "",
     kButtonDelay},
};
constexpr int kColorEntryCount = static_cast<int>(std::size(kColorEntries));
constexpr int kValueEntryCount = static_cast<int>(std::size(kValueEntries));
// Ties the tables to the fixed quit numbers: 6 + 7 + 1 = 14. A row added without moving
// kQuitWithoutSaving stops the build instead of being overwritten by the quit entry.
static_assert(kColorEntryCount + kValueEntryCount + 1 == kQuitWithoutSaving);
}  // namespace

std::string ColorName(const std::string& field) {
  const int16_t n = TextToNumber(field);
  // The range is tested before indexing because the number comes from the settings text and may
  // lie outside the sixteen names.
  if (n >= 0 && n <= 15) return ColorNames[n];
  return "Color " + NumberToText(n);
}

void FillMainMenu(PickMenu& menu) {
  FillSetupMenu(menu, "Setup Main Menu", "");
  // k runs on through both loops, so the values start right after the colours and the last one
  // lands on entry 13.
  int k = 1;
  for (const ColorEntry& e : kColorEntries)
    menu.Items[k++] = e.text + ColorName(CurrentSetup.*e.field) + ")";
  for (const ValueEntry& e : kValueEntries) menu.Items[k++] = e.text + Decimal(CurrentSetup.*e.field) + ")";
  menu.Items[kQuitWithoutSaving] = "Quit without saving setup";
  menu.Items[kSaveAndQuit] = "Save setup and quit";
  menu.Count = kSaveAndQuit;
}

void SetupMainMenu(int16_t& selection) {
  ClrScr();
  PickMenu menu;
  // Rebuilt on every call, so a setting changed in the previous round shows its new value.
  FillMainMenu(menu);
  int16_t escaped = 0;  // the menu cannot be escaped
  PickList(menu, selection, escaped);
  // Entries 14 and 15 match neither branch; they only go back to the caller in selection.
  if (selection >= 1 && selection <= kColorEntryCount) {
    const ColorEntry& e = kColorEntries[selection - 1];
    ChooseColor(e.def, CurrentSetup.*e.field, e.all16, e.caption);
  } else if (selection > kColorEntryCount && selection < kQuitWithoutSaving) {
    // Entry 7 gives 7 - 6 - 1 = 0, the first value row.
    const ValueEntry& e = kValueEntries[selection - kColorEntryCount - 1];
    // Entry 7 becomes "ZEB mouse horizontal mickey sensitivity #".
    const std::string label = std::string(e.who) + kMouse + e.what1 + e.what2;
    EnterValue(e.def, CurrentSetup.*e.field, 1, e.high, label);
  }
}

void FillColorMenu(PickMenu& menu, const std::string& def, const std::string& field, bool all16,
                   const std::string& caption) {
  FillSetupMenu(menu, "Select a Color Menu", caption);
  const int colors = all16 ? 16 : 8;
  for (int k = 1; k <= colors; ++k) menu.Items[k] = ColorNames[k - 1];
  // The two extra entries stay last in this order, since ColorOfChoice recognises them by their
  // distance from Count: 9 and 10 with eight colours, 17 and 18 with sixteen.
  menu.Items[colors + 1] = "Default (" + ColorName(def) + ")";
  menu.Items[colors + 2] = "Current setting (" + ColorName(field) + ")";
  menu.Count = static_cast<int16_t>(colors + 2);
}

// Entry k stands for colour k - 1, so both special entries are first turned into colour number
// plus one and then share the last step. With count 10, choice 5 gives "04", and choice 10 with
// field "23" gives 24 and then "23".
std::string ColorOfChoice(int choice, int count, const std::string& def, const std::string& field) {
  // "Current setting" keeps the field's colour, also one outside the menu's
  // colours; "Default" gives the standard colour.
  if (choice == count) {
    choice = TextToNumber(field) + 1;
  } else if (choice == count - 1) {
    choice = TextToNumber(def) + 1;
  }
  std::string text = NumberToText(choice - 1);
  // Keeps the two-digit width of a colour field.
  if (text.size() == 1) text = "0" + text;
  return text;
}

void ChooseColor(const std::string& def, std::string& field, bool all16, const std::string& caption) {
  ClrScr();
  PickMenu menu;
  FillColorMenu(menu, def, field, all16, caption);
  int16_t choice = menu.Count;  // the highlight starts on "Current setting"
  int16_t escaped = 0;
  PickList(menu, choice, escaped);
  field = ColorOfChoice(choice, menu.Count, def, field);
}

bool ValueInRange(const std::string& value, int16_t low, int16_t high) {
  const int16_t n = TextToNumber(value);
  return n >= low && n <= high;
}

void EnterValue(const std::string& def, std::string& field, int16_t low, int16_t high,
                const std::string& label) {
  CursorOn();
  // Editing works on a copy, so "Current is" keeps showing the stored value while entries are
  // being refused.
  std::string entry = field;
  do {
    ClrScr();
    // Tests the previous round's entry, or on the first pass the stored value, so a setting
    // already out of range is reported before anything is typed.
    if (!ValueInRange(entry, low, high)) WriteCentred(1, kWhite, kBlack, "*** Value not in proper range ***");
    WriteCentred(2, kWhite, kBlack, "Enter the " + label + ":");
    WriteCentred(3, kWhite, kBlack, "Default is: " + Decimal(def));
    WriteCentred(4, kWhite, kBlack, "Current is: " + Decimal(field));
    WriteCentred(5, kWhite, kBlack,
                 "Range of possible values are: " + NumberToText(low) + " - " + NumberToText(high));
    // Drops leading zeros before editing, "050" becoming "50".
    entry = Decimal(entry);
    int16_t escaped = 0;  // Esc keeps the text as it was
    EditField(39, 7, 3, kWhite, kBlack, entry, escaped);
  } while (!ValueInRange(entry, low, high));
  // Reached only with a number in range; the padding below then turns "7" into "007".
  field = entry;
  CursorOff();
  while (field.size() < 3) field = "0" + field;
}
