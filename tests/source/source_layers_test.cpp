// The layers of the source tree, checked on its #include lines.
//
//   platform/           the emulated PC and its terminal backend: includes
//                       platform/ only (and the system's headers).
//   zebcmd/, zebterm/,  programs of the platform: their own folder and
//   zebrant/            platform/, POSIX included.
//   common/             the shared units: common/ and the PC's headers of
//                       platform/.
//   launcher/, editor/, one program each: their own folder, common/ and the
//   setup/, help/       PC's headers of platform/.
//
// The units (common/ and the four programs) see the PC only: no POSIX or
// other system header, none of the standard headers that reach the system
// past the platform (files, streams, signals, threads), and no header of the
// terminal backend, neither directly nor through the headers they include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Path relative to the source tree ("common/keymouse.cpp") -> its text.
using SourceTree = std::map<std::string, std::string>;

struct Room {
  const char* name;
  std::vector<std::string> may_include;  // rooms its quoted includes may name
  bool unit;                             // sees the PC only
};

const std::vector<Room> kRooms = {
    {"platform", {"platform"}, false},
    {"zebcmd", {"zebcmd", "platform"}, false},
    {"zebterm", {"zebterm", "platform"}, false},
    {"zebrant", {"zebrant", "platform"}, false},
    {"common", {"common", "platform"}, true},
    {"launcher", {"launcher", "common", "platform"}, true},
    {"editor", {"editor", "common", "platform"}, true},
    {"setup", {"setup", "common", "platform"}, true},
    {"help", {"help", "common", "platform"}, true},
};

// Folders at the top that hold no layer of the programs.
const std::set<std::string> kNotRooms = {"tests", "bench", "fuzz", "files", "scripts", "build"};

// The platform's headers of the terminal backend, which only the platform
// and its programs see.
const std::set<std::string> kBackendHeaders = {
    "platform/backend.h",  "platform/console.h",         "platform/keydecode.h",
    "platform/posixio.h",  "platform/terminal.h",        "platform/terminal_writer.h",
};

// The C++ standard library's headers.
const std::set<std::string> kStandardHeaders = {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv", "chrono",
    "codecvt", "compare", "complex", "concepts", "condition_variable", "coroutine", "deque",
    "exception", "execution", "filesystem", "format", "forward_list", "fstream", "functional",
    "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator",
    "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
    "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream",
    "stack", "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream",
    "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map",
    "unordered_set", "utility", "valarray", "variant", "vector", "version", "cassert", "cctype",
    "cerrno", "cfenv", "cfloat", "cinttypes", "climits", "clocale", "cmath", "csetjmp",
    "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime",
    "cuchar", "cwchar", "cwctype",
};

// Standard headers that reach the system past the platform.
const std::set<std::string> kSystemReaching = {"filesystem", "fstream", "iostream", "csignal",
                                               "csetjmp", "thread"};

struct Include {
  bool angle = false;  // <...> rather than "..."
  std::string name;    // as written between the brackets
  int line = 0;
};

// One "#include <name>" or "#include \"name\"" line; false for any other.
bool ParseInclude(std::string_view line, Include& inc) {
  auto skip_blanks = [&] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (line.empty() || line.front() != '#') return false;
  line.remove_prefix(1);
  skip_blanks();
  if (line.substr(0, 7) != "include") return false;
  line.remove_prefix(7);
  skip_blanks();
  if (line.empty() || (line.front() != '<' && line.front() != '"')) return false;
  inc.angle = line.front() == '<';
  line.remove_prefix(1);
  const size_t end = line.find(inc.angle ? '>' : '"');
  if (end == std::string_view::npos) return false;
  inc.name = std::string(line.substr(0, end));
  return true;
}

std::vector<Include> IncludesOf(const std::string& text) {
  std::vector<Include> out;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    Include inc;
    inc.line = n;
    if (ParseInclude(line, inc)) out.push_back(inc);
  }
  return out;
}

std::string RoomOf(const std::string& path) { return path.substr(0, path.find('/')); }

const Room* FindRoom(const std::string& name) {
  for (const Room& r : kRooms)
    if (name == r.name) return &r;
  return nullptr;
}

bool MayInclude(const Room& room, const std::string& other) {
  return std::find(room.may_include.begin(), room.may_include.end(), other) !=
         room.may_include.end();
}

// What a unit may not see in angle brackets; "" when it may.
std::string UnitAngleFault(const std::string& name) {
  if (!kStandardHeaders.count(name)) return "a system header";
  if (kSystemReaching.count(name)) return "a standard header that reaches the system";
  return "";
}

// Every include against the layers, one line each ("file:line: what").
std::vector<std::string> LayerFaults(const SourceTree& tree) {
  std::vector<std::string> faults;
  for (const auto& [path, text] : tree) {
    const std::string room_name = RoomOf(path);
    const Room* room = FindRoom(room_name);
    if (!room) {
      faults.push_back(path + ": the folder " + room_name + "/ has no place in the layers");
      continue;
    }
    for (const Include& inc : IncludesOf(text)) {
      const std::string where = path + ":" + std::to_string(inc.line) + ": ";
      const std::string shown = inc.angle ? "<" + inc.name + ">" : "\"" + inc.name + "\"";
      if (inc.angle) {
        if (room->unit) {
          const std::string fault = UnitAngleFault(inc.name);
          if (!fault.empty()) faults.push_back(where + shown + " is " + fault);
        }
        continue;
      }
      if (inc.name.find('/') == std::string::npos) {
        faults.push_back(where + shown + " is not named by its folder");
        continue;
      }
      const std::string other = RoomOf(inc.name);
      if (!MayInclude(*room, other)) {
        faults.push_back(where + room_name + "/ may not include " + shown);
        continue;
      }
      if (room->unit && kBackendHeaders.count(inc.name))
        faults.push_back(where + shown + " is a header of the terminal backend");
    }
    if (!room->unit) continue;
    // What the unit sees through the headers it includes.
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> todo;  // header, the include that led there
    for (const Include& inc : IncludesOf(text))
      if (!inc.angle) todo.push_back({inc.name, inc.name});
    while (!todo.empty()) {
      auto [header, via] = todo.back();
      todo.pop_back();
      if (!seen.insert(header).second) continue;
      auto it = tree.find(header);
      if (it == tree.end()) continue;
      for (const Include& inc : IncludesOf(it->second)) {
        if (inc.angle) {
          const std::string fault = UnitAngleFault(inc.name);
          if (!fault.empty())
            faults.push_back(path + ": sees <" + inc.name + ">, " + fault + ", through \"" +
                             via + "\"");
        } else {
          if (kBackendHeaders.count(inc.name))
            faults.push_back(path + ": sees \"" + inc.name +
                             "\", a header of the terminal backend, through \"" + via + "\"");
          todo.push_back({inc.name, via});
        }
      }
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// The sources of the tree: every .h and .cpp below the folders at the top,
// except those of tests, benchmarks, delivered files and build directories.
SourceTree ReadSourceTree(const fs::path& root) {
  SourceTree tree;
  for (const auto& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    if (!top.is_directory() || name.empty() || name[0] == '.' || kNotRooms.count(name) ||
        name.rfind("build", 0) == 0 || fs::exists(top.path() / "CMakeCache.txt"))
      continue;
    for (const auto& e : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream text;
      text << f.rdbuf();
      tree[fs::relative(e.path(), root).generic_string()] = text.str();
    }
  }
  return tree;
}

TEST(SourceLayers, NoFileIncludesAgainstTheLayers) {
  const SourceTree tree = ReadSourceTree(ZEB_SOURCE_DIR);
  // The scan found the tree: the units that every program is made of.
  ASSERT_TRUE(tree.count("common/keymouse.cpp")) << "no sources under " << ZEB_SOURCE_DIR;
  ASSERT_TRUE(tree.count("platform/crt.h"));
  EXPECT_EQ(Joined(LayerFaults(tree)), "");
}

struct LayerCase {
  const char* what;
  SourceTree tree;
  std::vector<std::string> faults;
};

// The check itself, on small trees: each rule catches what it is for and
// lets pass what the layers allow.
TEST(SourceLayers, EachRuleCatchesItsFault) {
  const std::vector<LayerCase> cases = {
      {"the allowed includes",
       {{"common/a.cpp", "#include <string>\n#include \"common/a.h\"\n#include \"platform/crt.h\"\n"},
        {"common/a.h", "#include <cstdint>\n"},
        {"platform/crt.h", "#include <string_view>\n"},
        {"platform/crt.cpp", "#include <unistd.h>\n#include \"platform/terminal.h\"\n"},
        {"platform/terminal.h", "#include <termios.h>\n"},
        {"launcher/m.cpp", "#include \"launcher/m.h\"\n#include \"common/a.h\"\n"},
        {"launcher/m.h", ""},
        {"zebcmd/main.cpp", "#include <sys/wait.h>\n#include \"platform/keydecode.h\"\n"},
        {"platform/keydecode.h", ""}},
       {}},
      {"common/ includes a terminal header",
       {{"common/a.cpp", "#include \"platform/terminal.h\"\n"}, {"platform/terminal.h", ""}},
       {"common/a.cpp:1: \"platform/terminal.h\" is a header of the terminal backend"}},
      {"common/ includes a POSIX header",
       {{"common/a.cpp", "#include <string>\n  #  include <unistd.h>\n"}},
       {"common/a.cpp:2: <unistd.h> is a system header"}},
      {"a program reaches the system past the platform",
       {{"help/h.cpp", "#include <fstream>\n"}},
       {"help/h.cpp:1: <fstream> is a standard header that reaches the system"}},
      {"a program includes a test library",
       {{"setup/s.cpp", "#include <gtest/gtest.h>\n"}},
       {"setup/s.cpp:1: <gtest/gtest.h> is a system header"}},
      {"the programs include each other",
       {{"editor/e.cpp", "#include \"launcher/menugrid.h\"\n"}, {"launcher/menugrid.h", ""}},
       {"editor/e.cpp:1: editor/ may not include \"launcher/menugrid.h\""}},
      {"platform/ includes common/",
       {{"platform/dos.cpp", "#include \"common/strings.h\"\n"}, {"common/strings.h", ""}},
       {"platform/dos.cpp:1: platform/ may not include \"common/strings.h\""}},
      {"platform/ includes a program",
       {{"platform/crt.cpp", "\n#include \"zebcmd/console.h\"\n"}},
       {"platform/crt.cpp:2: platform/ may not include \"zebcmd/console.h\""}},
      {"common/ includes a program",
       {{"common/a.cpp", "#include \"launcher/zebpick.h\"\n"}},
       {"common/a.cpp:1: common/ may not include \"launcher/zebpick.h\""}},
      {"zebcmd/ includes common/",
       {{"zebcmd/main.cpp", "#include \"common/settings.h\"\n"}},
       {"zebcmd/main.cpp:1: zebcmd/ may not include \"common/settings.h\""}},
      {"an include not named by its folder",
       {{"launcher/m.cpp", "#include \"menugrid.h\"\n"}},
       {"launcher/m.cpp:1: \"menugrid.h\" is not named by its folder"}},
      {"a unit sees the terminal through a platform header",
       {{"launcher/m.cpp", "#include \"common/keymouse.h\"\n"},
        {"common/keymouse.h", "#include \"platform/mouse.h\"\n"},
        {"platform/mouse.h", "#include \"platform/terminal.h\"\n"},
        {"platform/terminal.h", ""}},
       {"common/keymouse.h: sees \"platform/terminal.h\", a header of the terminal backend, "
        "through \"platform/mouse.h\"",
        "launcher/m.cpp: sees \"platform/terminal.h\", a header of the terminal backend, "
        "through \"common/keymouse.h\""}},
      {"a unit sees POSIX through a platform header",
       {{"common/a.cpp", "#include \"platform/video.h\"\n"},
        {"platform/video.h", "#include <sys/ioctl.h>\n"}},
       {"common/a.cpp: sees <sys/ioctl.h>, a system header, through \"platform/video.h\""}},
      {"a folder without a place in the layers",
       {{"newprog/main.cpp", ""}},
       {"newprog/main.cpp: the folder newprog/ has no place in the layers"}},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> want = c.faults;
    std::vector<std::string> got = LayerFaults(c.tree);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(Joined(got), Joined(want));
  }
}

}  // namespace
