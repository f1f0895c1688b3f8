// zebrant's options: the command line and the configuration file, read into
// one plain record. Nothing here touches the system: the readers take texts
// and give the options or a message, so that every rule is a table test.
#pragma once
#include <string>
#include <vector>

namespace zebrant {

// Where the options come from when ZEB_CONF names no other file. A missing
// file of this name is no error.
constexpr const char* kDefaultConfigFile = "/etc/zebrant.conf";
constexpr const char* kConfigFileVar = "ZEB_CONF";

// A session's settings. Each one remembers whether a source gave it, so that
// the command line can win over the file setting by setting.
struct Options {
  std::string home;  // the home directory (the one with Menu.ZEB, ZEBSetup.set, L.BAT)
  bool has_home = false;
  bool locked = false;  // lock-down: only switched on, never off, by a later source
  int idle = 0;         // idle limit in seconds, 0 for none
  bool has_idle = false;
  std::string log;  // "syslog", an absolute file path, or "off"
  bool has_log = false;
};

// The user the session runs for: what %u and %h stand for in `home`.
struct User {
  std::string name;
  std::string home;
};

// What the command line asks for.
enum class Action {
  Run,      // the launch cycle of the home
  Command,  // -c COMMAND: one shell command, as sshd runs it
  Help,
  Version,
};

struct CommandLine {
  Action action = Action::Run;
  Options options;
  // -c: the command and the arguments after it, as sh -c takes them.
  std::vector<std::string> command;
};

// Reads a configuration file's text: `key = value` lines (home, locked,
// idle, log), blank lines and lines starting with "#". Later lines win over
// earlier ones. On a bad line: false and a message that names the file, the
// line and the key.
bool ParseConfig(const std::string& file, const std::string& text, const User& user,
                 Options& options, std::string& error);

// Reads the arguments after the program's name. cwd makes a relative
// --home or --log path absolute. On a bad option or value: false and a
// message that names the option.
bool ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd,
                      CommandLine& line, std::string& error);

// The options in force: the file's, each one replaced by the command line's
// where that gives it; lock-down when either asks for it.
Options MergeOptions(const Options& file, const Options& command_line);

// `home` with %u (the user's name), %h (the user's home directory) and %%
// (a "%") replaced; false for any other "%".
bool ExpandHome(const std::string& value, const User& user, std::string& home, std::string& error);

}  // namespace zebrant
