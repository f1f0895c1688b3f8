// The launcher's menu files on any bytes: "Menu.ZEB" loaded and shown, a
// pick from it, a sub-menu file loaded and shown, and the command block
// that the pick appends to the launch batch file. Besides the sanitizers'
// checks: no more than 75 entries, and each field within its width.
//
// Input: the main menu's bytes, "\0SUB", the sub-menu's bytes, "\0SUB", key
// codes typed in the menus (0 and a scan code: an extended key); Enter
// follows them in each menu. The sub-menu is always read from "SUB.ZEB",
// whatever the picked entry names, so that a name never leads outside the
// fuzz target's directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/keymouse.h"
#include "common/screen.h"
#include "common/wincursor.h"
#include "fuzz_home.h"
#include "launcher/menugrid.h"
#include "launcher/zebpick.h"

namespace {

constexpr std::string_view kSeparator("\0SUB", 4);

std::string_view NextPart(std::string_view& rest) {
  const size_t at = rest.find(kSeparator);
  const std::string_view part = rest.substr(0, at);
  rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + kSeparator.size());
  return part;
}

void CheckTable(const MenuEntry table[]) {
  if (EntryCount < 0 || EntryCount > kMaxMenuEntries) abort();
  for (int i = 1; i <= EntryCount; ++i)
    if (table[i].Topic.size() > 20 || table[i].ProgramName.size() > 30 || table[i].Path.size() > 25)
      abort();
}

void ScriptKeys(HeadlessBackend& b, std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const uint8_t k = static_cast<uint8_t>(keys[i]);
    if (k == 0 && i + 1 < keys.size())
      b.AddExtended(static_cast<uint8_t>(keys[++i]));
    else
      b.AddStep({InputEvent::Char(k)});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zebfuzz::FuzzHome home;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view main_menu = NextPart(rest);
  const std::string_view sub_menu = NextPart(rest);
  const std::string_view keys = rest;
  zebfuzz::WriteFile("Menu.ZEB", main_menu);
  zebfuzz::WriteFile("SUB.ZEB", sub_menu);
  zebfuzz::WriteFile("L.BAT", "");

  for (auto& e : MainMenuTable) e = MenuEntry{};
  for (auto& e : SubMenuTable) e = MenuEntry{};
  EntryCount = 0;
  zebfuzz::RunAsProgram([&] {
    HeadlessBackend& b = *static_cast<HeadlessBackend*>(CurrentBackend());
    ScriptKeys(b, keys);
    b.AddKeys("\r");
    ScriptKeys(b, keys);
    b.AddKeys("\r");
    KeyMouseProgram = KeyMouseUser::Launcher;
    InitScreen();
    InitWinTTT();
    InitKeyMouse();
    LauncherSettings = Settings{};
    LauncherSettings.TextColor = 15;
    LauncherSettings.BackgroundColor = 1;
    LauncherSettings.BarColor = 3;

    MenuLevel = MenuLevelKind::Main;
    CurrentEntry = 1;
    LoadMainMenu();
    CheckTable(MainMenuTable);
    ShowMenu(EntryCount, CurrentEntry);
    if (CurrentEntry < 1 || CurrentEntry > EntryCount) abort();
    MainMenuTable[CurrentEntry].ProgramName = "SUB.ZEB";
    LoadSubMenu();
    CheckTable(SubMenuTable);
    MenuLevel = MenuLevelKind::Sub;
    CurrentEntry = 1;
    ShowMenu(EntryCount, CurrentEntry);
    if (BackedOut) return;
    if (CurrentEntry < 1 || CurrentEntry > EntryCount) abort();
    AppendLaunchCommands();
  });
  return 0;
}
