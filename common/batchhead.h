// The head of the launch batch file L.BAT: eleven lines, fixed but for the
// home drive (line 4) and the home directory (line 5). The delivered L.BAT
// and the launcher's rewrite of the head both take them from here.
#pragma once
#include <string>

constexpr int kBatchHeadLineCount = 11;

// The fixed lines as they stand in the head (lines 4 and 5 are empty here).
extern const char* const kBatchHeadFixed[kBatchHeadLineCount];

// The eleven lines of the head: line 4 is homeDrive followed by ":", line 5
// is "cd " followed by homeDir. lines[0] is line 1.
void BatchHeadLines(const std::string& homeDrive, const std::string& homeDir,
                    std::string lines[kBatchHeadLineCount]);

// The head as the bytes of a DOS text file: each line followed by CR LF.
void BatchHeadText(const std::string& homeDrive, const std::string& homeDir, std::string& text);
