// A home of the menu system for programs run in a pseudo-terminal: a fresh
// directory under /tmp, removed with all it holds when the home goes, which
// the programs see as the root of drive D: (through the environment of
// Env()). The home is that root, or a directory under it (PtyHome("menu"):
// D:\MENU). The files of a home are written on request: the settings, the
// delivered L.BAT, menu files.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/filenames.h"
#include "harness/pty.h"
#include "platform/ascii.h"
#include "support/files.h"
#include "support/menu_line.h"

namespace zebtest {

// Line 2 of the settings file with the standard values, for a home on
// drive D:.
constexpr char kStandardSettingsLine[] = "D011414040015050050050050050050150";

// Line 2 with white text on the bar and light cyan DOS text, colours that a
// test tells apart from the standard ones and from the terminal's own.
constexpr char kContrastSettingsLine[] = "D011415040011050050050050050050150";

// The bytes of a settings file: the home's directory on its drive ("\\" for
// the root), and line 2.
inline std::string SettingsFileText(std::string_view line2 = kStandardSettingsLine,
                                    const std::string& dir = "\\") {
  return CrLf({dir, std::string(line2)});
}

class PtyHome : public TempDir {
 public:
  explicit PtyHome(const std::string& sub = "") : TempDir("zebptyhome") {
    home_ = path();
    dos_dir_ = "\\";
    if (!sub.empty() && !path().empty()) {
      home_ += "/" + sub;
      mkdir(home_.c_str(), 0755);
      dos_dir_ += AsciiUpper(sub);
    }
  }
  // The home's host path, and its directory as the programs see it on D:.
  const std::string& home() const { return home_; }
  const std::string& DosDir() const { return dos_dir_; }
  std::string In(const std::string& name) const { return home_ + "/" + name; }

  std::string Put(const std::string& name, std::string_view bytes, mode_t mode = 0644) const {
    WriteFile(In(name), bytes, mode);
    return In(name);
  }
  std::string Get(const std::string& name) const { return ReadFile(In(name)); }

  // ZEBSetup.set for this home: its directory, and line 2.
  std::string PutSettings(std::string_view line2 = kStandardSettingsLine) const {
    return Put(kSettingsFileName, SettingsFileText(line2, dos_dir_));
  }
  // The L.BAT delivered with the programs, and what follows it.
  std::string PutDeliveredBatch(std::string_view tail = "") const {
    return Put("L.BAT", ReadFile(ZEB_SOURCE_DIR "/files/L.BAT") + std::string(tail));
  }
  // A menu file of rows in their fixed columns: {topic, program, path}.
  std::string PutMenu(const std::string& name,
                      const std::vector<std::vector<std::string>>& rows) const {
    std::vector<std::string> lines;
    for (const auto& r : rows)
      lines.push_back(MenuLine(r.at(0), r.size() > 1 ? r[1] : "", r.size() > 2 ? r[2] : ""));
    return Put(name, CrLf(lines));
  }

  // The environment that makes the directory drive D:.
  zebpty::EnvList Env() const { return {{"ZEB_DRIVES", "D=" + path()}}; }
  // A program started in the home, in a terminal of 80 columns and `rows`.
  zebpty::PtyOptions Options(std::vector<std::string> argv, int rows = 25) const {
    zebpty::PtyOptions o;
    o.argv = std::move(argv);
    o.cwd = home_;
    o.rows = rows;
    o.env = Env();
    return o;
  }

 private:
  std::string home_, dos_dir_;
};

}  // namespace zebtest
