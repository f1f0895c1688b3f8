// BIOS scan codes: what an extended key gives as the second byte after 0
// (INT 16h, ReadKey). The grey cursor keys give the same codes as the
// keypad's, with or without Shift; Ctrl and Alt have codes of their own.
#pragma once
#include <cstdint>

using ScanCode = uint8_t;

// ---- Cursor and editing keys: alone (and with Shift), Ctrl, Alt -----------
constexpr ScanCode ScanHome = 0x47, ScanCtrlHome = 0x77, ScanAltHome = 0x97;
constexpr ScanCode ScanUp = 0x48, ScanCtrlUp = 0x8D, ScanAltUp = 0x98;
constexpr ScanCode ScanPgUp = 0x49, ScanCtrlPgUp = 0x84, ScanAltPgUp = 0x99;
constexpr ScanCode ScanLeft = 0x4B, ScanCtrlLeft = 0x73, ScanAltLeft = 0x9B;
constexpr ScanCode ScanCenter = 0x4C, ScanCtrlCenter = 0x8F;  // keypad 5; no Alt code
constexpr ScanCode ScanRight = 0x4D, ScanCtrlRight = 0x74, ScanAltRight = 0x9D;
constexpr ScanCode ScanEnd = 0x4F, ScanCtrlEnd = 0x75, ScanAltEnd = 0x9F;
constexpr ScanCode ScanDown = 0x50, ScanCtrlDown = 0x91, ScanAltDown = 0xA0;
constexpr ScanCode ScanPgDn = 0x51, ScanCtrlPgDn = 0x76, ScanAltPgDn = 0xA1;
constexpr ScanCode ScanIns = 0x52, ScanCtrlIns = 0x92, ScanAltIns = 0xA2;
constexpr ScanCode ScanDel = 0x53, ScanCtrlDel = 0x93, ScanAltDel = 0xA3;
// Shift+Tab is the one extended Tab; Alt+Tab and Ctrl+Tab have their own.
constexpr ScanCode ScanShiftTab = 0x0F, ScanCtrlTab = 0x94, ScanAltTab = 0xA5;

// ---- Function keys -----------------------------------------------------------
// F1 to F10 count up from these bases; F11 and F12 came later and sit apart.
constexpr ScanCode ScanF1 = 0x3B, ScanShiftF1 = 0x54, ScanCtrlF1 = 0x5E, ScanAltF1 = 0x68;
constexpr ScanCode ScanF10 = 0x44, ScanShiftF10 = 0x5D, ScanCtrlF10 = 0x67, ScanAltF10 = 0x71;
constexpr ScanCode ScanF11 = 0x85, ScanF12 = 0x86;
constexpr ScanCode ScanShiftF11 = 0x87, ScanShiftF12 = 0x88;
constexpr ScanCode ScanCtrlF11 = 0x89, ScanCtrlF12 = 0x8A;
constexpr ScanCode ScanAltF11 = 0x8B, ScanAltF12 = 0x8C;
// Fn for n = 1..10 in each shift state.
constexpr ScanCode ScanFn(int n) { return static_cast<ScanCode>(ScanF1 + n - 1); }
constexpr ScanCode ScanShiftFn(int n) { return static_cast<ScanCode>(ScanShiftF1 + n - 1); }
constexpr ScanCode ScanCtrlFn(int n) { return static_cast<ScanCode>(ScanCtrlF1 + n - 1); }
constexpr ScanCode ScanAltFn(int n) { return static_cast<ScanCode>(ScanAltF1 + n - 1); }

// ---- Alt with a typing key -------------------------------------------------
// The letter keys' codes follow the keyboard rows (Q W E R T Y U I O P, A S
// D..., Z X C...); Alt+digit row keys have codes of their own from 0x78.
constexpr ScanCode ScanAltQ = 0x10, ScanAltA = 0x1E, ScanAltZ = 0x2C, ScanAltX = 0x2D;
constexpr ScanCode ScanAlt1 = 0x78, ScanAlt0 = 0x81, ScanAltMinus = 0x82, ScanAltEquals = 0x83;
constexpr ScanCode ScanAltBackspace = 0x0E, ScanAltEnter = 0x1C;
// Ctrl+2 (and Ctrl+@) gives the NUL character: 0 and this code.
constexpr ScanCode ScanCtrl2 = 0x03;
