/*
 * Builds the launch batch head by copying a fixed table into the caller's array and overwriting
 * the two slots that depend on the home location. The text form joins that same array, so both
 * forms agree.
 */
#include "common/batchhead.h"

#include "common/banner.h"

const char* const kBatchHeadFixed[kBatchHeadLineCount] = {
    "Echo off",
    ":Start",
    "Cls",
    "",  // the home drive
    "",  // cd to the home directory
    "Echo " ZEB_BANNER_0,
    "Echo " ZEB_BANNER_1,
    "Echo " ZEB_BANNER_2,
    "Echo " ZEB_BANNER_3,
    "Echo " ZEB_BANNER_4,
    "ZEBPICK",
};

void BatchHeadLines(const std::string& homeDrive, const std::string& homeDir,
                    std::string lines[kBatchHeadLineCount]) {
  for (int i = 0; i < kBatchHeadLineCount; ++i) lines[i] = kBatchHeadFixed[i];
  // The drive comes without its colon: homeDrive "C" gives "C:".
  lines[3] = homeDrive + ":";
  lines[4] = "cd " + homeDir;
}

void BatchHeadText(const std::string& homeDrive, const std::string& homeDir, std::string& text) {
  std::string lines[kBatchHeadLineCount];
  BatchHeadLines(homeDrive, homeDir, lines);
  text.clear();
  for (const std::string& l : lines) {
    text += l;
    text += "\r\n";
  }
}
