// zebrant's options: the configuration file's lines and errors, the command
// line, which wins over the file, and the environment a session's zebcmd
// gets from them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "zebrant/options.h"
#include "zebrant/zebrant.h"

namespace {

using zebrant::Action;
using zebrant::CommandLine;
using zebrant::Options;
using zebrant::User;

// The source of %u and %h in the expected values below: /srv/menus/%u becomes /srv/menus/ann, and
// %h/menu becomes /home/ann/menu.
const User kAnn = {"ann", "/home/ann"};
// Used only as the name in messages. The parser gets the text separately, so these tests don't
// depend on a file at this path.
const char kFile[] = "/etc/zebrant.conf";

struct GoodConfig {
  const char* name;
  const char* text;
  Options want;
};

// A null home or log means not set. Idle needs its own flag because 0 is a real setting, different
// from no setting. Locked has no such flag, so an Options can't tell "no" from "not given".
Options Make(const char* home, bool locked, int idle, bool has_idle, const char* log) {
  Options o;
  // A std::string must not be assigned a null pointer, so an unset value becomes an empty string.
  o.home = home ? home : "";
  o.has_home = home != nullptr;
  o.locked = locked;
  o.idle = idle;
  o.has_idle = has_idle;
  o.log = log ? log : "";
  o.has_log = log != nullptr;
  return o;
}

// Compares the flags as well as the values, since a merge depends on them. A field added to
// Options is not covered until it is added here and in Make.
void ExpectSame(const Options& got, const Options& want, const std::string& what) {
  EXPECT_EQ(got.home, want.home) << what;
  EXPECT_EQ(got.has_home, want.has_home) << what;
  EXPECT_EQ(got.locked, want.locked) << what;
  EXPECT_EQ(got.idle, want.idle) << what;
  EXPECT_EQ(got.has_idle, want.has_idle) << what;
  EXPECT_EQ(got.log, want.log) << what;
  EXPECT_EQ(got.has_log, want.has_log) << what;
}

// "A later line wins" ends with idle at 0 and its flag set, not back at unset. In the percent case
// %% gives one sign and %u is still expanded after it: /srv/100%%/%u becomes /srv/100%/ann.
TEST(ZebrantConfig, GoodFilesGiveTheirSettings) {
  const GoodConfig cases[] = {
      {"empty", "", Make(nullptr, false, 0, false, nullptr)},
      {"comments and blank lines", "# the menu\n\n   # indented\n\t\n", Make(nullptr, false, 0, false, nullptr)},
      {"every key", "home = /srv/menu\nlocked = yes\nidle = 600\nlog = syslog\n",
       Make("/srv/menu", true, 600, true, "syslog")},
      {"no blanks around =", "home=/srv/menu\nlog=/var/log/zebrant.log\n",
       Make("/srv/menu", false, 0, false, "/var/log/zebrant.log")},
      {"CR LF lines, tabs", "home\t=\t/srv/menu\r\nlocked = no\r\n", Make("/srv/menu", false, 0, false, nullptr)},
      {"no line end at the end", "idle = 30", Make(nullptr, false, 30, true, nullptr)},
      {"a later line wins", "idle = 30\nidle = 0\nlog = syslog\nlog = off\n",
       Make(nullptr, false, 0, true, "off")},
      {"locked spellings", "locked = TRUE\n", Make(nullptr, true, 0, false, nullptr)},
      {"user name and home", "home = /srv/menus/%u\n", Make("/srv/menus/ann", false, 0, false, nullptr)},
      {"the user's home", "home = %h/menu\n", Make("/home/ann/menu", false, 0, false, nullptr)},
      {"a percent sign", "home = /srv/100%%/%u\n", Make("/srv/100%/ann", false, 0, false, nullptr)},
      {"blanks inside a path", "home = /srv/the menu  \n", Make("/srv/the menu", false, 0, false, nullptr)},
  };
  for (const GoodConfig& c : cases) {
    // A new object for each case, because the parser writes only what a file sets and an earlier
    // case's values could otherwise remain.
    Options o;
    std::string error;
    ASSERT_TRUE(zebrant::ParseConfig(kFile, c.text, kAnn, o, error)) << c.name << ": " << error;
    ExpectSame(o, c.want, c.name);
  }
}

struct BadConfig {
  // A std::string and not a char pointer, because one case has a NUL inside. It is built with its
  // length, 14 bytes, as a plain literal would stop at the NUL after /srv.
  std::string text;
  const char* where;  // the line and the key, as the message names them
};

// Every bad line is named by the file, its number and its key, and nothing
// of the file is taken.
TEST(ZebrantConfig, BadLinesAreNamedByFileLineAndKey) {
  const BadConfig cases[] = {
      {"colour = blue\n", "line 1: colour: unknown key"},
      {"# fine\nhome = /srv/menu\nlocked = maybe\n", "line 3: locked: \"maybe\" is not yes or no"},
      {"idle = ten\n", "line 1: idle: \"ten\" is not a number of seconds"},
      {"idle = -5\n", "line 1: idle: \"-5\" is not a number of seconds"},
      {"idle = 12s\n", "line 1: idle: \"12s\""},
      {"idle =\n", "line 1: idle: \"\" is not a number of seconds"},
      {"idle = 99999999999\n", "line 1: idle: \"99999999999\" is more than"},
      {"\n\nlog = relative.log\n", "line 3: log: \"relative.log\" is not syslog, off or an absolute file path"},
      {"log =\n", "line 1: log: a value is missing"},
      {"home =\n", "line 1: home: a value is missing"},
      {"home = menus/%u\n", "line 1: home: \"menus/ann\" is not an absolute path"},
      {"home = /srv/%x\n", "line 1: home: \"/srv/%x\": only %u, %h and %% may follow"},
      {"home = /srv/50%\n", "line 1: home: \"/srv/50%\": only %u, %h and %% may follow"},
      {"locked\n", "line 1: \"locked\" is not a \"key = value\" line"},
      {"home /srv/menu\n", "line 1: \"home /srv/menu\" is not a \"key = value\" line"},
      {"= yes\n", "line 1: the key before \"=\" is missing"},
      {"Home = /srv/menu\n", "line 1: Home: unknown key"},
      {"idle = 5\r\nidle = 5 # five\r\n", "line 2: idle: \"5 # five\""},
      {std::string("home = /srv\0x\n", 14), "line 1: not a line of text"},
  };
  for (const BadConfig& c : cases) {
    // Every setting starts away from its default, so a partial write shows. In the case with a
    // good home before the bad line, /kept must still be there afterwards.
    Options o = Make("/kept", true, 7, true, "syslog");
    std::string error;
    EXPECT_FALSE(zebrant::ParseConfig(kFile, c.text, kAnn, o, error)) << c.text;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the text. Rows may leave out the tail, such as the limit after "is more than".
    EXPECT_EQ(error.rfind(std::string(kFile) + ", " + c.where, 0), 0u)
        << "text: " << c.text << "\nmessage: " << error;
    ExpectSame(o, Make("/kept", true, 7, true, "syslog"), c.text);
  }
}

TEST(ZebrantConfig, AUserWithoutANameOrHomeCannotExpandThem) {
  Options o;
  std::string error;
  // An empty home counts as unknown. Expanded to nothing, %h/menu would turn into /menu, an
  // absolute path that would pass the path check.
  EXPECT_FALSE(zebrant::ParseConfig(kFile, "home = %h/menu\n", User{"ann", ""}, o, error));
  EXPECT_NE(error.find("line 1: home: %h is not known"), std::string::npos) << error;
}

struct Args {
  std::vector<std::string> args;
  Action action;
  Options want;
  // What follows -c, unparsed: in the last row --idle is an argument for the command and not an
  // option lacking its value.
  std::vector<std::string> command;
};

// Relative paths are joined to the given directory: menu becomes /work/menu and audit.log becomes
// /work/audit.log, while the words syslog and off stay as they are. The configuration file, in
// contrast, refuses relative paths.
TEST(ZebrantCommandLine, OptionsAndTheirValues) {
  const Args cases[] = {
      {{}, Action::Run, Make(nullptr, false, 0, false, nullptr), {}},
      {{"--home", "/srv/menu", "--locked", "--idle", "300", "--log", "syslog"},
       Action::Run, Make("/srv/menu", true, 300, true, "syslog"), {}},
      {{"--home=menu", "--idle=0", "--log=off"}, Action::Run, Make("/work/menu", false, 0, true, "off"), {}},
      {{"--log", "audit.log"}, Action::Run, Make(nullptr, false, 0, false, "/work/audit.log"), {}},
      {{"--help"}, Action::Help, Make(nullptr, false, 0, false, nullptr), {}},
      {{"--version"}, Action::Version, Make(nullptr, false, 0, false, nullptr), {}},
      {{"-c", "ls -l"}, Action::Command, Make(nullptr, false, 0, false, nullptr), {"ls -l"}},
      // sh -c's own form: what follows the command are $0 and the arguments.
      {{"--locked", "-c", "echo $1", "sh", "--idle"}, Action::Command, Make(nullptr, true, 0, false, nullptr),
       {"echo $1", "sh", "--idle"}},
  };
  for (const Args& c : cases) {
    CommandLine l;
    std::string error;
    ASSERT_TRUE(zebrant::ParseCommandLine(c.args, "/work", l, error)) << error;
    EXPECT_EQ(l.action, c.action);
    // The first argument labels a failure, and the row without arguments has none to read.
    ExpectSame(l.options, c.want, c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(l.command, c.command);
  }
}

// --locked is a plain switch, so giving it a value makes the whole word an unknown option. An
// empty value after = is treated like a missing one.
TEST(ZebrantCommandLine, BadOptionsAreNamed) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--colour"}, "unknown option \"--colour\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"/srv/menu"}, "unknown option \"/srv/menu\""},
      {{"--locked=yes"}, "unknown option \"--locked=yes\""},
      {{"--home"}, "--home: a value is missing"},
      {{"--home="}, "--home: a value is missing"},
      {{"--idle", "soon"}, "--idle: \"soon\" is not a number of seconds"},
      {{"--log"}, "--log: a value is missing"},
      {{"--log="}, "--log: a value is missing"},
      {{"-c"}, "-c: the command is missing"},
  };
  // A row needs at least one argument, since the first one is read for the failure text.
  for (const auto& [args, want] : cases) {
    CommandLine l;
    std::string error;
    EXPECT_FALSE(zebrant::ParseCommandLine(args, "/work", l, error)) << args[0];
    EXPECT_EQ(error.rfind(want, 0), 0u) << args[0] << ": " << error;
  }
}

TEST(ZebrantOptions, TheCommandLineWinsSettingBySetting) {
  // The flags decide what replaces what: idle 0 with its flag set beats the file's 600, while an
  // Options without flags changes nothing. Locked is combined with "or", so a command line without
  // --locked can't open what the file has locked.
  const Options file = Make("/srv/menu", true, 600, true, "syslog");
  ExpectSame(zebrant::MergeOptions(file, Options{}), file, "nothing given");
  ExpectSame(zebrant::MergeOptions(file, Make("/other", false, 0, true, "off")),
             Make("/other", true, 0, true, "off"), "all given; lock-down stays");
  ExpectSame(zebrant::MergeOptions(Options{}, Make(nullptr, true, 0, false, nullptr)),
             Make(nullptr, true, 0, false, nullptr), "locked from the command line");
}

bool Has(const std::vector<std::string>& env, const std::string& entry) {
  return std::find(env.begin(), env.end(), entry) != env.end();
}
// The = belongs to the search text; without it, looking for ZEB_BATCH would also match
// ZEB_BATCH_OFFSET.
bool HasName(const std::vector<std::string>& env, const std::string& name) {
  return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
}

TEST(ZebrantEnvironment, ALockedSessionGetsItsSettingsAndZebrantAsItsShell) {
  // Stands for a start from inside another session: the old session's directory, batch position,
  // idle time and log are all present and must be replaced or dropped.
  const std::vector<std::string> inherited = {"HOME=/home/ann", "PATH=/usr/bin:/bin", "SHELL=/bin/bash",
                                              "ZEB_BATCH=/old/L.BAT", "ZEB_BATCH_OFFSET=12",
                                              "ZEB_SESSION_DIR=/old", "ZEB_IDLE=5", "ZEB_LOG=/old.log"};
  const auto env = zebrant::SessionEnvironment(inherited, Make("/srv/menu", true, 300, true, "syslog"),
                                               "/run/user/1000/zbAbc123", "/usr/bin/zebrant");
  EXPECT_TRUE(Has(env, "HOME=/home/ann"));
  // The directory of the zebrant binary is put in front without looking for duplicates, so
  // /usr/bin appears twice.
  EXPECT_TRUE(Has(env, "PATH=/usr/bin:/usr/bin:/bin"));
  // Programs that start a shell usually take it from SHELL, so in a locked session this leads them
  // back to zebrant.
  EXPECT_TRUE(Has(env, "SHELL=/usr/bin/zebrant"));
  EXPECT_FALSE(Has(env, "SHELL=/bin/bash"));
  EXPECT_TRUE(Has(env, "ZEB_SESSION_DIR=/run/user/1000/zbAbc123"));
  EXPECT_FALSE(Has(env, "ZEB_SESSION_DIR=/old"));
  EXPECT_TRUE(Has(env, "ZEB_LOCKED=1"));
  EXPECT_TRUE(Has(env, "ZEB_IDLE=300"));
  EXPECT_TRUE(Has(env, "ZEB_LOG=syslog"));
  // A batch position left over would belong to the old session's file, so both variables have to
  // go.
  EXPECT_FALSE(HasName(env, "ZEB_BATCH"));
  EXPECT_FALSE(HasName(env, "ZEB_BATCH_OFFSET"));
  // With two PATH entries it would depend on the reading program which one counts, so the old
  // entry must be replaced and not just joined by a new one.
  EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const std::string& e) { return e.rfind("PATH=", 0) == 0; }), 1);
}

TEST(ZebrantEnvironment, AnOpenSessionKeepsTheShellAndWhatItDoesNotSet) {
  const std::vector<std::string> inherited = {"SHELL=/bin/bash", "ZEB_LOCKED=0", "ZEB_IDLE=5", "ZEB_LOG=/a.log"};
  // These options set neither idle nor log, so the inherited values pass through. ZEB_LOCKED is
  // different: it is removed even though it says 0. No PATH is inherited here, so the program's
  // directory is followed by a built-in list.
  auto env = zebrant::SessionEnvironment(inherited, Options{}, "/tmp/zbX", "/opt/z/bin/zebrant");
  EXPECT_TRUE(Has(env, "SHELL=/bin/bash"));
  EXPECT_FALSE(HasName(env, "ZEB_LOCKED"));
  EXPECT_TRUE(Has(env, "ZEB_IDLE=5"));
  EXPECT_TRUE(Has(env, "ZEB_LOG=/a.log"));
  EXPECT_TRUE(Has(env, "PATH=/opt/z/bin:/usr/local/bin:/usr/bin:/bin"));
  // idle 0 and log off switch them off.
  env = zebrant::SessionEnvironment(inherited, Make(nullptr, false, 0, true, "off"), "/tmp/zbX",
                                    "/opt/z/bin/zebrant");
  // Not writing a new entry is not enough: the inherited ZEB_IDLE=5 would bring the limit back, so
  // it has to be taken out.
  EXPECT_FALSE(HasName(env, "ZEB_IDLE"));
  EXPECT_FALSE(HasName(env, "ZEB_LOG"));
}

// The program itself: a bad configuration file or option ends it with 2 and
// its message before anything is started (no session directory is made),
// also without a terminal; a missing /etc/zebrant.conf is no error, one
// that ZEB_CONF names is.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs the real binary and collects its exit status and output. The environment is changed only in
// the child, so the test process keeps its own. Output goes to files, which lets the parent wait
// first and read afterwards without a pipe filling up.
ProgramRun RunZebrant(const std::vector<std::string>& args, const std::string& conf, const std::string& tmp) {
  const std::string err_file = tmp + "/stderr", out_file = tmp + "/stdout";
  ProgramRun r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    const int null = open("/dev/null", O_RDWR);
    // With input from /dev/null and output in files, none of the three standard streams is a
    // terminal, even when the tests are started from one.
    dup2(null, 0);
    // An empty conf stands for no ZEB_CONF at all, which is not the same as a variable with an
    // empty value.
    if (conf.empty()) unsetenv("ZEB_CONF");
    else setenv("ZEB_CONF", conf.c_str(), 1);
    // Together with removing XDG_RUNTIME_DIR this points temporary files at t, so a session
    // directory would show up there. The caller has to create t beforehand.
    setenv("TMPDIR", (tmp + "/t").c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    // execv takes pointers to non-const char, hence the casts. The pointers refer to the strings
    // in args, which live until the exec.
    std::vector<char*> argv = {const_cast<char*>(ZEB_BIN_DIR "/zebrant")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and stream buffers that the child
    // inherited from the test program, and 127 is the shell's status for a command not found.
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  // A death by signal is reported as 128 plus its number, as shells do, so a crash can't pass for
  // one of the expected statuses 0, 1 or 2.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.err = zebtest::ReadFile(err_file);
  r.out = zebtest::ReadFile(out_file);
  return r;
}

TEST(ZebrantProgram, ABadConfigurationEndsItWithTwoAndStartsNothing) {
  zebtest::TempDir tmp("zebrant-conf");
  std::filesystem::create_directory(tmp / "t");
  struct Case {
    const char* text;
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"home = /srv\nidle = soon\n", {}, ", line 2: idle: \"soon\" is not a number of seconds"},
      {"# ok\nshell = /bin/sh\n", {"--home", "/tmp"}, ", line 2: shell: unknown key (home, locked, idle or log)"},
      // The check comes before -c, so a broken file never lets a command by.
      {"locked = perhaps\n", {"-c", "true"}, ", line 1: locked: \"perhaps\" is not yes or no"},
  };
  for (const Case& c : cases) {
    // Each round writes the same file again, so only the current row's text is in force.
    const std::string conf = tmp.Write("zebrant.conf", c.text);
    const ProgramRun r = RunZebrant(c.args, conf, tmp.path());
    EXPECT_EQ(r.status, 2) << c.text;
    // Here the whole of stderr is compared, not just its beginning, so any further output would
    // fail the test.
    EXPECT_EQ(r.err, "zebrant: " + conf + c.message + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "t")) << c.text;
  }
  // This file is never written. Because ZEB_CONF names it, its absence is an error and not a
  // reason to go on with defaults.
  ProgramRun r = RunZebrant({}, tmp / "missing.conf", tmp.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrant: " + (tmp / "missing.conf") + ": No such file or directory\n");
  // An error in an option has the same status as one in the file, but its message names the option
  // in place of a file and line.
  r = RunZebrant({"--idle", "x"}, "", tmp.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zebrant: --idle: \"x\" is not a number of seconds\n");
}

// Without a terminal the session is refused with the other programs'
// message; --help and --version need none.
TEST(ZebrantProgram, WithoutATerminalItRefusesTheSessionButAnswersHelpAndVersion) {
  zebtest::TempDir tmp("zebrant-noterm");
  std::filesystem::create_directory(tmp / "t");
  // The home has its L.BAT and the configuration is valid, which leaves the missing terminal as
  // the reason for the refusal.
  tmp.Write("L.BAT", "Echo off\r\n");
  const std::string conf = tmp.Write("zebrant.conf", "home = " + tmp.path() + "\n");
  ProgramRun r = RunZebrant({}, conf, tmp.path());
  // Status 1 keeps this refusal apart from configuration and option errors, which end with 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "This program must be run on a terminal.\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp / "t"));
  r = RunZebrant({"--help"}, conf, tmp.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Only the two usage lines at the top are fixed word for word; the text below them just has to
  // mention the configuration file and the README.
  EXPECT_EQ(r.out.rfind("Usage: zebrant [--home DIR] [--locked] [--idle SECONDS] [--log syslog|FILE|off]\n"
                        "       zebrant -c COMMAND\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("/etc/zebrant.conf"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("README.md"), std::string::npos) << r.out;
  r = RunZebrant({"--version"}, conf, tmp.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Compared in full, so a new version number has to be entered here too.
  EXPECT_EQ(r.out, "zebrant (Zebrant) 2.2\n");
}

}  // namespace
