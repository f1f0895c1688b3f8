/*
 * Turns the command line, the configuration file and the surroundings into one menu session and an
 * exit status. ZebrantMain settles the options first, then whether they ask for a shell command or
 * a session, then the home and zebcmd, and only after that makes anything on disk. Signals are
 * held before the session directory exists, and from then on each return passes through its
 * removal. SessionEnvironment builds what zebcmd inherits, which is how the lock, idle limit and
 * log setting reach the session. A session ended by a signal makes zebrant end by the same signal,
 * after the clean-up.
 */
#include "zebrant/zebrant.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hostpath.h"
#include "platform/session.h"
#include "platform/version.h"
#include "zebrant/options.h"
#include "zebrant/sessiondir.h"
#include "zebrant/supervise.h"

extern char** environ;

namespace zebrant {
namespace {

// A configuration file larger than this is no configuration file.
constexpr off_t kMaxConfigBytes = 1 << 20;

constexpr const char kUsage[] =
    "Usage: zebrant [--home DIR] [--locked] [--idle SECONDS] [--log syslog|FILE|off]\n"
    "       zebrant -c COMMAND\n"
    "\n"
    "Starts the Zebrant menu system of a home directory (the directory with\n"
    "Menu.ZEB, ZEBSetup.set and L.BAT) in a session of its own, for a person at\n"
    "a terminal or as a login shell, and ends when the menu system ends.\n"
    "\n"
    "  --home DIR        the home directory (default: the configuration's home,\n"
    "                    else the current directory when it holds L.BAT)\n"
    "  --locked          lock-down: the menu cannot be left but by a menu entry\n"
    "                    EXIT, and shell commands (-c) are refused\n"
    "  --idle SECONDS    end the session after that long without input\n"
    "  --log syslog|FILE|off\n"
    "                    write one line per command run to syslog or a file\n"
    "  -c COMMAND        run COMMAND with /bin/sh (refused when locked)\n"
    "  --help, --version this text, the version\n"
    "\n"
    "Files: the configuration /etc/zebrant.conf (or the file ZEB_CONF names),\n"
    "with lines \"key = value\" (home, locked, idle, log; \"#\" starts a comment;\n"
    "home may hold %u, the user's name, and %h, the user's home directory); the\n"
    "home's L.BAT, Menu.ZEB, menu files and ZEBSetup.set, which it only reads.\n"
    "Each session runs on its own copy of L.BAT in a private directory under\n"
    "$XDG_RUNTIME_DIR or the temporary directory, removed when it ends.\n"
    "\n"
    "Exit status: the menu system's; 1 when it cannot start; 2 for a bad option\n"
    "or configuration, or when no home directory is given.\n"
    "\n"
    "More in README.md: /usr/share/doc/zebrant/README.md when installed from the\n"
    "package, else in the source tree.\n";

constexpr const char kLockedCommand[] = "zebrant: this session is locked: commands cannot be run.\n";
constexpr const char kNoTerminal[] = "This program must be run on a terminal.\n";

void Say(const std::string& message) { std::fprintf(stderr, "zebrant: %s\n", message.c_str()); }

// Gives an empty string when the directory cannot be read, which ZebrantMain takes as no home to
// fall back on.
std::string CurrentDir() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

User CurrentUser() {
  User u;
  // The user database goes first; the environment, which the caller can set freely, fills only
  // what it leaves empty. The fields are copied because getpwuid's record is overwritten by later
  // calls.
  if (const passwd* pw = getpwuid(getuid())) {
    u.name = pw->pw_name ? pw->pw_name : "";
    u.home = pw->pw_dir ? pw->pw_dir : "";
  }
  if (u.name.empty())
    if (const char* v = std::getenv("LOGNAME")) u.name = v;
  if (u.home.empty())
    if (const char* v = std::getenv("HOME")) u.home = v;
  return u;
}

// Reads the configuration file into options; a missing default file gives
// none. False with the message when the file is bad.
bool ReadConfigFile(const User& user, Options& options, std::string& error) {
  const char* named = std::getenv(kConfigFileVar);
  // An empty ZEB_CONF counts as unset.
  const bool chosen = named && *named;
  const std::string file = chosen ? named : kDefaultConfigFile;
  // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer; O_NOCTTY keeps a
  // terminal device from becoming the controlling one. The type is checked on the descriptor
  // afterwards.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Only the default file may be missing. A file named by ZEB_CONF must exist, else a mistyped
    // name would silently drop settings such as locked.
    if (!chosen && errno == ENOENT) return true;
    error = file + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxConfigBytes) {
    close(fd);
    error = file + ": not a configuration file";
    return false;
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  // The size was checked once, before reading; this bound stops a file that keeps growing from
  // filling memory.
  while ((n = read(fd, buf, sizeof buf)) > 0 && static_cast<off_t>(text.size()) <= kMaxConfigBytes)
    text.append(buf, static_cast<size_t>(n));
  // close may change errno, so the read's value is kept for the message.
  const int read_errno = errno;
  close(fd);
  if (n < 0) {
    error = file + ": " + std::strerror(read_errno);
    return false;
  }
  return ParseConfig(file, text, user, options, error);
}

// The directory of zebrant's own executable.
std::string OwnPath() {
  char buf[PATH_MAX];
  // Yields the path of the executable itself; callers take the directory with HostDirName.
  // readlink writes no terminating null, so the string is built from the length n.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool Executable(const std::string& path) {
  struct stat st;
  // The regular file test is needed because a directory also passes X_OK when it can be searched.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// -c COMMAND: through /bin/sh, or refused in a locked session.
int RunCommand(const CommandLine& line, bool locked) {
  if (locked) {
    std::fputs(kLockedCommand, stderr);
    return 1;
  }
  std::vector<std::string> args = {"sh", "-c"};
  // sh takes the first word as the script and the next as $0: for -c 'echo $1' a b it prints b.
  args.insert(args.end(), line.command.begin(), line.command.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // argv points into the strings of args, which must not change before this call. execv returns
  // only on failure, and 127 is the shell's usual status for a command that could not be run.
  execv("/bin/sh", argv.data());
  Say(std::string("/bin/sh: ") + std::strerror(errno));
  return 127;
}

}  // namespace

// Copies the inherited entries except those decided here, then appends the new ones, so that no
// name occurs twice with different values. With PATH=/usr/bin and own_path /opt/z/zebrant the
// result holds PATH=/opt/z:/usr/bin.
std::vector<std::string> SessionEnvironment(const std::vector<std::string>& inherited,
                                            const Options& options, const std::string& session_dir,
                                            const std::string& own_path) {
  const Options& o = options;
  // Names set here, or left to the interpreter to set for each program.
  auto replaced = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    // The inherited lock mark is dropped too, so options.locked must already include it;
    // ZebrantMain sees to that through SessionLocked.
    if (name == kSessionDirVar || name == kSessionLockedVar || name == "PATH" || name == "ZEB_BATCH" ||
        name == "ZEB_BATCH_OFFSET")
      return true;
    if (name == "SHELL") return o.locked;
    // A limit or log setting from outside passes through unless an option gives one. Idle 0 or log
    // "off" removes the inherited entry and, below, adds none.
    if (name == kSessionIdleVar) return o.has_idle;
    if (name == kSessionLogVar) return o.has_log;
    return false;
  };
  std::vector<std::string> env;
  // Used only when no PATH is inherited. An inherited but empty PATH leaves zebrant's own
  // directory alone.
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& entry : inherited) {
    if (entry.rfind("PATH=", 0) == 0) path = entry.substr(5);
    if (!replaced(entry)) env.push_back(entry);
  }
  const std::string own_dir = HostDirName(own_path);
  env.push_back("PATH=" + (path.empty() ? own_dir : own_dir + ":" + path));
  env.push_back(std::string(kSessionDirVar) + "=" + session_dir);
  if (o.locked) {
    env.push_back(std::string(kSessionLockedVar) + "=1");
    // A program that starts a shell through SHELL gets zebrant instead, which refuses -c in a
    // locked session.
    env.push_back("SHELL=" + own_path);
  }
  if (o.has_idle && o.idle > 0) env.push_back(std::string(kSessionIdleVar) + "=" + std::to_string(o.idle));
  if (o.has_log && o.log != "off") env.push_back(std::string(kSessionLogVar) + "=" + o.log);
  return env;
}

int ZebrantMain(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the range is empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string cwd = CurrentDir();
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, cwd, line, error)) {
    Say(error);
    return 2;
  }
  // Help and version are answered before the configuration is read, so a bad file cannot block
  // them.
  if (line.action == Action::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.action == Action::Version) {
    std::printf("zebrant (Zebrant) %s\n", ZEB_VERSION);
    return 0;
  }
  const User user = CurrentUser();
  Options file;
  if (!ReadConfigFile(user, file, error)) {
    Say(error);
    return 2;
  }
  Options o = MergeOptions(file, line.options);
  // Inside a locked session everything stays locked.
  if (SessionLocked()) o.locked = true;
  // Comes after the lock is settled, since the configuration alone may forbid commands, and before
  // the terminal test, as a command needs no terminal.
  if (line.action == Action::Command) return RunCommand(line, o.locked);

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(kNoTerminal, stderr);
    return 1;
  }
  std::string home_batch;
  if (!o.has_home) {
    // The current directory serves only when neither source names a home. The batch path found
    // here is kept, so the search below is skipped.
    if (cwd.empty() || !FindHomeBatch(cwd, home_batch)) {
      Say("no home directory: give one with --home DIR or as \"home = DIR\" in the configuration file, "
          "or start zebrant in a directory that holds L.BAT");
      return 2;
    }
    o.home = cwd;
  }
  char real_home[PATH_MAX];
  // Resolves links and relative parts, so that zebcmd starts in the real directory.
  if (!realpath(o.home.c_str(), real_home)) {
    Say(o.home + ": " + std::strerror(errno));
    return 1;
  }
  if (home_batch.empty() && !FindHomeBatch(real_home, home_batch)) {
    Say(o.home + ": no L.BAT in this home directory (it needs L.BAT, Menu.ZEB and ZEBSetup.set)");
    return 1;
  }
  const std::string own = OwnPath();
  const std::string zebcmd = JoinHostPath(HostDirName(own), "zebcmd");
  // An empty own path is tested as well, because zebcmd's path would then be built from nothing.
  if (own.empty() || !Executable(zebcmd)) {
    Say("zebcmd is not beside zebrant in " + HostDirName(own));
    return 1;
  }

  HoldSignals();  // from here a hang-up waits until the directory can be removed
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* tmp = std::getenv("TMPDIR");
  std::string dir, copy;
  if (!MakeSessionDir(runtime ? runtime : "", tmp ? tmp : "", dir, error)) {
    Say(error);
    return 1;
  }
  if (!CopyHomeBatch(home_batch, dir, copy, error)) {
    // From here on the directory exists, so each way out has to remove it.
    RemoveSessionDir(dir);
    Say(error);
    return 1;
  }
  std::vector<std::string> inherited;
  for (char** e = environ; e && *e; ++e) inherited.emplace_back(*e);
  SessionStart start;
  start.zebcmd = zebcmd;
  start.batch = copy;
  start.cwd = real_home;
  // Takes o after the merge and the lock check, not the options of a single source.
  start.env = SessionEnvironment(inherited, o, dir, own);
  SessionEnd end;
  const bool ran = RunSession(start, end, error);
  // Must come before EndBySignal, which does not return. It also runs when zebcmd could not be
  // started.
  RemoveSessionDir(dir);
  if (!ran) {
    Say(error);
    return 1;
  }
  if (end.signal) EndBySignal(end.signal);
  return end.status;
}

}  // namespace zebrant
