// The directory browser: a framed grid of the names in a directory, paged
// through the directory search, walked with the keys and the mouse; a file
// is picked, a subdirectory (or "..") entered, or the browser left with Esc.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/keymouse.h"
#include "common/listbar.h"
#include "platform/dos.h"

// The caller's choice of place, size, colours and behaviour. BrowseDirectory
// works on a normalised copy; the caller's record never changes.
struct BrowserOptions {
  uint8_t ListLeft = 0;          // column of the frame's left side
  uint8_t ListTop = 0;           // row of the frame's top side
  uint8_t NameColumns = 0;       // columns of names, 1 to 6
  uint8_t NameRows = 0;          // rows of names, 1 to 23
  uint8_t ShowInfoLine = 0;      // non-zero: details of the highlighted entry
  uint8_t SkipParentEntry = 0;   // non-zero: in a subdirectory the bar starts on entry 2
  uint8_t SearchAttributes = 0;  // attribute mask of the directory search
  uint8_t ListFrameStyle = 0;    // frame style of DrawFrame
  uint8_t ListFrameColor = 0;    // frame, title and help line
  uint8_t ListBackColor = 0;     // everything in the frame but the bar
  uint8_t FileNameColor = 0;
  uint8_t DirNameColor = 0;      // directory names (also under the bar), the reading message
  uint8_t BarTextColor = 0;      // a highlighted file name
  uint8_t BarBackColor = 0;
  uint8_t AllowEscape = 0;       // non-zero: Esc and the right button leave
};

// One directory entry as the search returned it.
struct DirEntry {
  std::string EntryName;  // up to 12 characters, as DOS gives it
  int32_t EntrySize = 0;
  int32_t EntryTime = 0;  // packed DOS date and time of the last change
  uint8_t EntryAttr = 0;  // bit 4 (10h): a directory
};

// The slots of one page: 6 columns of 23 rows, whatever the grid's size.
constexpr int kBrowserSlots = 138;
constexpr int32_t kBrowserSlotBytes = 22;

// The list on the screen. Slots[k - 1] holds entry k of the page; entries
// run left to right along a row of the grid, then on to the next row.
struct BrowserPage {
  uint8_t HighlightIndex = 1;
  uint8_t EntriesOnPage = 0;
  int16_t PageNumber = 1;
  std::vector<DirEntry> Slots;  // kBrowserSlots entries, reserved for one call
  bool MorePages = false;
};

// How a key leaves the browser's loop, or what it asks of it.
enum class BrowserOutcome {
  Stay,      // the bar moved or stayed: read the next key
  PageBack,  // PgUp with a page before this one
  PageOn,    // PgDn with more pages
  Accepted,  // Enter or the left button on the entry under the bar
  Escaped,   // Esc or the right button where allowed; any key on an empty page
};

// The unit's state, all of it: a test starts afresh with Browser = {}. A
// call works on its own copies of the caller's options, mask and directory
// text, and hands the directory text back when it returns.
struct BrowserState {
  BrowserOptions Opt;       // normalised
  std::string CallerMask;   // the caller's mask: a file picked must match it
  std::string Mask;         // the mask listed now ("*.*" once a directory is entered)
  std::string Directory;    // the directory listed, with its trailing backslash
  SearchRec Search;         // the search that the pages continue
  BrowserPage Page;         // the list of the call in progress (its slots
                            // are released when the call is over)
};
extern BrowserState Browser;
extern BrowserPage& Page;

// The unit's start-up, after InitKeyMouse: a mouse movement code needs the
// pointer more than 3 cells left or right of the centre.
void InitDirBrowser();

// Lists directory (a full path with drive: C:\ or C:\SUB or C:\SUB\) with
// mask and lets the user choose. On return result is the chosen file's bare
// name (the current directory is the one listed last, and directory holds
// its path with a trailing backslash); or the one character Esc (27) when
// the user left; or empty when the directory cannot be made current or the
// slots cannot be had (nothing is drawn then). Once a directory is entered
// every file is listed, but only a file that mask matches is picked: another
// one, or a directory that cannot be entered, beeps and the list stays. A
// button pressed on a name first moves the bar there.
void BrowseDirectory(std::string& result, std::string& directory, const std::string& mask,
                     const BrowserOptions& options);

// ---- The pieces of the browser, for its tests --------------------------------

// Fills in bad fields as the browser does before it draws.
void NormaliseBrowserOptions(BrowserOptions& options);
// 1 when the info line is shown, else 0.
int InfoLines(const BrowserOptions& options);
// The frame's right side and bottom side.
int BrowserRight(const BrowserOptions& options);
int BrowserBottom(const BrowserOptions& options);
// Where entry k (from 1) of a page is drawn.
void EntryPlace(const BrowserOptions& options, int k, int& column, int& row);
// The bar's move for a code, on a page of entries entries in columns
// columns and rows rows, from entry k. moved is false when the code does
// nothing (k then stays).
void MoveHighlight(KeyCode code, int columns, int rows, int entries, int& k, bool& moved);
// The key step: what one code does with the bar on entry k of a page of
// entries entries (with `morePages` after it, on page `page`): the entry
// the bar goes to (next) and the outcome.
void BrowserKey(const BrowserOptions& options, int entries, int16_t page, bool morePages, int k,
                KeyCode code, int& next, BrowserOutcome& outcome);
// The entry of a page of entries entries whose name cell (13 cells from its
// place) covers the screen cell, or 0.
int BrowserEntryAtCell(const BrowserOptions& options, int entries, int column, int row);
// Entry k of a page holding entry e, drawn plain or as the bar.
ListEntryLook BrowserEntryLook(const BrowserOptions& options, const DirEntry& e, int k, bool bar);
// The title on the frame's top side.
std::string BrowserTitle(const std::string& directory, const std::string& mask, int columns);
// The help line on the frame's bottom side.
std::string BrowserHelpLine(int entries, int16_t page, bool morePages);
// The info line's text for an entry listed in directory (with its trailing
// backslash), before it is centred.
std::string BrowserInfoText(const DirEntry& entry, const std::string& directory);
// text centred in width characters: the odd blank to the right; a longer
// text keeps its middle part.
std::string CentreInWidth(const std::string& text, int width);
