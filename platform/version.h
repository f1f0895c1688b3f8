// The system's version, shown in every program's banner and by --version.
#pragma once

#define ZEB_VERSION "2.2"
