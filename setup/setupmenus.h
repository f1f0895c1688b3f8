// The setup program's screens between the opening text and the end: the
// main menu of fifteen entries, the colour menus and the value entry.
// All of them white on black.
#pragma once
#include <cstdint>
#include <string>

#include "setup/picklist.h"

constexpr int16_t kQuitWithoutSaving = 14;
constexpr int16_t kSaveAndQuit = 15;

// The names of the colour numbers 0 to 15.
extern const char* const ColorNames[16];

// The name of a colour field's number; a number outside 0 to 15 (only a
// hand-edited settings file holds one) is shown as itself: "Color 23".
std::string ColorName(const std::string& field);

// The main menu as it shows with the current settings.
void FillMainMenu(PickMenu& menu);
// Shows the main menu once with the highlight on `selection`, stores the
// chosen entry there and carries out entries 1 to 13.
void SetupMainMenu(int16_t& selection);

// The colour menu for `field`: all sixteen colours or only 0 to 7, then
// "Default (...)" and "Current setting (...)". Stores the chosen colour as
// two digits.
void FillColorMenu(PickMenu& menu, const std::string& def, const std::string& field, bool all16,
                   const std::string& caption);
// The colour `choice` of that menu stands for, as its two-digit text.
std::string ColorOfChoice(int choice, int count, const std::string& def, const std::string& field);
void ChooseColor(const std::string& def, std::string& field, bool all16, const std::string& caption);

// Whether a value text is a number from low to high.
bool ValueInRange(const std::string& value, int16_t low, int16_t high);
// The value entry: asks for a number from low to high until one is given,
// and stores it with leading zeros to three digits.
void EnterValue(const std::string& def, std::string& field, int16_t low, int16_t high,
                const std::string& label);
