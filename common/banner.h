// The one banner of the system: the lines every program shows under its own
// name, and that the launch batch file echoes before the launcher starts.
#pragma once

#include "platform/version.h"

// Macros, so that the batch file's "Echo " lines are made at compile time.
#define ZEB_BANNER_0 "Zebrant - Version " ZEB_VERSION
#define ZEB_BANNER_1 "Written by the Zebrant developers"
#define ZEB_BANNER_2 "Built with C++20 and CMake"
#define ZEB_BANNER_3 "Copyright (C) 2026 The Zebrant developers"
#define ZEB_BANNER_4 "All rights reserved."

constexpr int kBannerLineCount = 5;
constexpr const char* kBannerLines[kBannerLineCount] = {
    ZEB_BANNER_0, ZEB_BANNER_1, ZEB_BANNER_2, ZEB_BANNER_3, ZEB_BANNER_4,
};
