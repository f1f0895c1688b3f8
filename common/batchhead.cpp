#include "common/batchhead.h"

const char* const kBatchHeadFixed[kBatchHeadLineCount] = {
    "Echo off",
    ":Start",
    "Cls",
    "",  // the home drive
    "",  // cd to the home directory
    "Echo Zebrant - Version 2.2",
    "Echo Written by the Zebrant developers",
    "Echo Built with C++20 and CMake",
    "Echo Copyright (C) 2026 The Zebrant developers",
    "Echo All rights reserved.",
    "ZEBPICK",
};

void BatchHeadLines(const std::string& homeDrive, const std::string& homeDir,
                    std::string lines[kBatchHeadLineCount]) {
  for (int i = 0; i < kBatchHeadLineCount; ++i) lines[i] = kBatchHeadFixed[i];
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
