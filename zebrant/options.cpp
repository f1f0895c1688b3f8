/*
 * Reads settings from configuration text and from command-line arguments into Options, then lays
 * one over the other. Both parsers fill a local copy and hand it over only on success, so a failed
 * parse leaves the caller's settings alone. They share SetKey, where an empty cwd marks the
 * configuration file and makes relative paths an error. The has_ flags record what was given, and
 * MergeOptions relies on them to let the command line win.
 */
#include "zebrant/options.h"

#include <string>
#include <string_view>
#include <vector>

namespace zebrant {
namespace {

// The longest idle limit, the largest that the programs read back.
constexpr long kMaxIdleSeconds = 1000000000L;

// Returns a view into the caller's text, which must stay alive while the result is used.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A path made absolute against cwd.
std::string Absolute(const std::string& path, const std::string& cwd) {
  // An empty path stays empty, so callers check for a missing value themselves.
  if (path.empty() || path.front() == '/') return path;
  // The root is handled apart so that "x" becomes "/x" and not "//x".
  if (cwd.empty() || cwd == "/") return "/" + path;
  return cwd + "/" + path;
}

// Each value reader gives the value or the reason it is not one.
bool ReadLocked(std::string_view value, bool& locked, std::string& why) {
  const std::string v = Lower(value);
  if (v == "yes" || v == "true" || v == "on" || v == "1") {
    locked = true;
    return true;
  }
  if (v == "no" || v == "false" || v == "off" || v == "0") {
    locked = false;
    return true;
  }
  // Quotes the value as it was written, not the lower-case copy.
  why = Quoted(value) + " is not yes or no";
  return false;
}

bool ReadIdle(std::string_view value, int& seconds, std::string& why) {
  bool digits = !value.empty();
  // Digits are added only while `n` is within the limit, so a long number cannot overflow a 64-bit
  // long: `n` stops at 10000000009 at most. "99999999999" stops at 9999999999 and is reported as
  // too large.
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') digits = false;
    else if (n <= kMaxIdleSeconds) n = n * 10 + (c - '0');
  }
  // Comes before the limit test, so a long number with a letter in it is reported as no number. A
  // sign or a blank inside is refused too; 0 is accepted.
  if (!digits) {
    why = Quoted(value) + " is not a number of seconds";
    return false;
  }
  if (n > kMaxIdleSeconds) {
    why = Quoted(value) + " is more than " + std::to_string(kMaxIdleSeconds) + " seconds";
    return false;
  }
  // The limit of 1000000000 fits a 32-bit int, so the cast loses nothing.
  seconds = static_cast<int>(n);
  return true;
}

// syslog, off, or a file. The file's path must be absolute in the
// configuration file (cwd empty), which has no directory of its own to be
// relative to.
bool ReadLog(std::string_view value, const std::string& cwd, std::string& log, std::string& why) {
  // Compared with case: "Syslog" is taken as a file name, which the configuration file then
  // refuses as not absolute.
  if (value == "syslog" || value == "off") {
    log = std::string(value);
    return true;
  }
  if (value.empty()) {
    why = "a value is missing (syslog, off or a file)";
    return false;
  }
  if (value.front() != '/' && cwd.empty()) {
    why = Quoted(value) + " is not syslog, off or an absolute file path";
    return false;
  }
  log = Absolute(std::string(value), cwd);
  return true;
}

// One setting by its key; false with the reason when the value is bad.
bool SetKey(std::string_view key, std::string_view value, const User& user, const std::string& cwd,
            Options& o, std::string& why) {
  if (key == "home") {
    std::string home;
    if (value.empty()) {
      why = "a value is missing (a directory)";
      return false;
    }
    if (!ExpandHome(std::string(value), user, home, why)) return false;
    // Tested after the expansion, because %h may supply the leading slash, as in "%h/menu". `home`
    // is not empty here: the value was not, and each "%" pair adds at least one character.
    if (cwd.empty() && home.front() != '/') {
      why = Quoted(home) + " is not an absolute path";
      return false;
    }
    o.home = Absolute(home, cwd);
    o.has_home = true;
    return true;
  }
  // Has no has_ flag, as MergeOptions needs only the value.
  if (key == "locked") return ReadLocked(value, o.locked, why);
  if (key == "idle") {
    if (!ReadIdle(value, o.idle, why)) return false;
    // Set only after the value has passed, as with the other has_ flags.
    o.has_idle = true;
    return true;
  }
  if (key == "log") {
    if (!ReadLog(value, cwd, o.log, why)) return false;
    o.has_log = true;
    return true;
  }
  why = "unknown key (home, locked, idle or log)";
  return false;
}

}  // namespace

bool ExpandHome(const std::string& value, const User& user, std::string& home, std::string& error) {
  // Built up in place, so after an error it may hold the part expanded so far.
  home.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      home += value[i];
      continue;
    }
    // A "%" at the very end gives '\0' here and so reaches the last error below.
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    const std::string* with = next == 'u' ? &user.name : next == 'h' ? &user.home : nullptr;
    if (next == '%') {
      home += '%';
    } else if (with && !with->empty()) {
      // The inserted text is not scanned again, so a "%" in a user's name or home stays as it is.
      // With home "/home/ann", "%h/100%%" gives "/home/ann/100%".
      home += *with;
    } else if (with) {
      error = std::string("%") + next + " is not known for this user";
      return false;
    } else {
      error = Quoted(value) + ": only %u, %h and %% may follow a \"%\"";
      return false;
    }
    // Steps over the character after the "%"; the loop steps over the "%" itself.
    ++i;
  }
  return true;
}

bool ParseConfig(const std::string& file, const std::string& text, const User& user,
                 Options& options, std::string& error) {
  // A key given twice is no error: the later line overwrites the earlier.
  Options o;
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    // After a last line without a newline this is one past the size, which ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = file + ", line " + std::to_string(number) + ": ";
    if (line.find('\0') != std::string_view::npos) {
      error = where + "not a line of text";
      return false;
    }
    line = Trim(line);
    // "#" starts a comment only at the front of a line. "idle = 5 # x" has the value "5 # x" and
    // is refused.
    if (line.empty() || line.front() == '#') continue;
    // The first "=" splits the line, so a value may hold more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = where + Quoted(line) + " is not a \"key = value\" line";
      return false;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (key.empty()) {
      error = where + "the key before \"=\" is missing";
      return false;
    }
    std::string why;
    // The empty cwd tells SetKey that the setting comes from the configuration file.
    if (!SetKey(key, value, user, std::string(), o, why)) {
      error = where + std::string(key) + ": " + why;
      return false;
    }
  }
  options = o;
  return true;
}

bool ParseCommandLine(const std::vector<std::string>& args, const std::string& cwd,
                      CommandLine& line, std::string& error) {
  CommandLine l;
  // Only the key "home" reads the user, and --home does not go through SetKey, so an empty one is
  // enough.
  const User nobody;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      // Parsing goes on, so a bad option after --help is still an error. Of --help and --version
      // the last one counts.
      l.action = Action::Help;
      continue;
    }
    if (arg == "--version") {
      l.action = Action::Version;
      continue;
    }
    if (arg == "-c") {
      if (i + 1 >= args.size()) {
        error = "-c: the command is missing";
        return false;
      }
      // A --help or --version before -c keeps its action.
      if (l.action == Action::Run) l.action = Action::Command;
      // Everything after -c belongs to the command, even words that look like options.
      l.command.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (arg == "--locked") {
      l.options.locked = true;
      continue;
    }
    // --name VALUE or --name=VALUE.
    std::string name = arg, value;
    bool has_value = false;
    // rfind with position 0 tests the prefix only. The first "=" splits, so "--log=/a=b" has the
    // value "/a=b".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      // Tells "--idle=", whose empty value is then refused, from "--idle", which takes the next
      // argument.
      has_value = true;
    }
    if (name != "--home" && name != "--idle" && name != "--log") {
      error = "unknown option " + Quoted(arg) + " (zebrant --help lists them)";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        error = name + ": a value is missing";
        return false;
      }
      // The next argument is taken whatever it looks like: "--log --locked" names a log file
      // "--locked".
      value = args[++i];
    }
    std::string why;
    // Home directories on the command line are the shell's to expand.
    if (name == "--home") {
      if (value.empty()) {
        error = name + ": a value is missing";
        return false;
      }
      // A "%" is kept as it is here, unlike in the configuration file's "home".
      l.options.home = Absolute(value, cwd);
      l.options.has_home = true;
    } else if (!SetKey(name.substr(2), value, nobody, cwd.empty() ? "/" : cwd, l.options, why)) {
      error = name + ": " + why;
      return false;
    }
  }
  line = l;
  return true;
}

Options MergeOptions(const Options& file, const Options& command_line) {
  Options o = file;
  if (command_line.has_home) {
    o.home = command_line.home;
    o.has_home = true;
  }
  // Either side can lock and neither can undo it: the command line has no way to unlock what the
  // file locks.
  o.locked = file.locked || command_line.locked;
  if (command_line.has_idle) {
    o.idle = command_line.idle;
    o.has_idle = true;
  }
  if (command_line.has_log) {
    o.log = command_line.log;
    o.has_log = true;
  }
  return o;
}

}  // namespace zebrant
