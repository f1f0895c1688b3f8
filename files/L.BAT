Echo off
:Start
Cls
C:
cd \
Echo Zebrant - Version 2.2
Echo Written by the Zebrant developers
Echo Built with C++20 and CMake
Echo Copyright (C) 2026 The Zebrant developers
Echo All rights reserved.
ZEBPICK
