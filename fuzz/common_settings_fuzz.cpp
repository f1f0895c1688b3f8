// The settings file on any bytes: read as the launcher and as the editor
// read it, line 2 parsed on its own, and the head of the launch batch file
// made from what was read. Besides the sanitizers' checks: the home drive is
// at most one character and each batch head line comes out whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/batchhead.h"
#include "common/screen.h"
#include "common/settings.h"
#include "common/wincursor.h"
#include "fuzz_home.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zebfuzz::FuzzHome home;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zebfuzz::WriteFile("ZEBSetup.set", bytes);

  Settings parsed;
  ParseSettingsLine(std::string(bytes), parsed);
  if (parsed.HomeDrive.size() > 1) abort();

  for (SettingsReader reader : {SettingsReader::Launcher, SettingsReader::Editor}) {
    zebfuzz::RunAsProgram([&] {
      InitScreen();
      InitWinTTT();
      Settings settings;
      ReadSettings(reader, settings);
      if (settings.HomeDrive.size() > 1) abort();
      std::string lines[kBatchHeadLineCount];
      BatchHeadLines(settings.HomeDrive, settings.HomeDir, lines);
      if (lines[3] != settings.HomeDrive + ":" || lines[4] != "cd " + settings.HomeDir) abort();
      std::string text;
      BatchHeadText(settings.HomeDrive, settings.HomeDir, text);
      if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") abort();
    });
  }
  return 0;
}
