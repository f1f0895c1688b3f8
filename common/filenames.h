// The files the programs share, by the names they open them with in the
// current directory. DOS names are not case sensitive: the DOS view finds
// ZEBSETUP.SET and L.BAT under these spellings.
#pragma once

constexpr char kSettingsFileName[] = "ZEBSetup.set";
constexpr char kBatchFileName[] = "L.Bat";
