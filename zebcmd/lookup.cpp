/*
 * Turns a batch line's words into host files and into text for the shell. FindProgram sorts a word
 * by its shape into DOS path, Linux path or bare name, and the three ways share FindInHostDir,
 * which tries each candidate name by stat first and by a case-folded directory listing after that.
 * FindBatchArgument searches in its own way but over the same listings. ProgramCommand goes
 * through FindProgram again for the words after pipes. The listings are global state, and a
 * pointer from ListDirectory is good only until the next call to it.
 */
#include "zebcmd/lookup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <unordered_map>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/hostpath.h"

namespace zebcmd {
namespace {

// Changes the letters A to Z only, whatever the locale, so the bytes of accented or multi-byte
// characters stay as they are.
std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// The tail must be given in capitals, because only `s` is folded: "run.bat" matches ".BAT" but
// would not match ".bat". The size test comes first so that the subtraction cannot wrap.
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && AsciiUpper(s.substr(s.size() - tail.size())) == tail;
}

// ---- Directory listings, kept while the directory is unchanged ----------------

struct Listing {
  HostStamp stamp;
  std::vector<std::string> names;  // byte order
  // Upper-cased name to indexes into `names`. Entries that differ only in case share a key,
  // "RUN.BAT" and "Run.bat" for example, and their indexes ascend, so they keep byte order.
  std::unordered_map<std::string, std::vector<size_t>> by_upper;
};

// Reaching this many empties the whole cache; there is no order of age to keep up.
constexpr size_t kMaxListings = 64;

struct ListingState {
  // Keyed by the path as the caller spells it, so two spellings of one directory hold two
  // listings.
  std::unordered_map<std::string, Listing> kept;
  Listing fresh;  // a listing too young to keep
};
ListingState g_listings;

// A listing is kept while its directory's stamp stays the same, under the
// DOS view's rule for kept listings; one too young for that is used once.
const Listing* ListDirectory(const std::string& dir) {
  HostStamp stamp;
  // The stamp is read before the names. A change made while the names are being read then leaves
  // an older stamp in the listing, and the next comparison can see the difference.
  if (!ReadHostStamp(dir, stamp) || !stamp.directory) return nullptr;
  auto it = g_listings.kept.find(dir);
  if (it != g_listings.kept.end()) {
    if (SameHostStamp(it->second.stamp, stamp)) return &it->second;
    // Dropped before the directory is read again, so a failed read leaves no outdated listing
    // behind.
    g_listings.kept.erase(it);
  }
  Listing l;
  l.stamp = stamp;
  if (ListHostDirectory(dir, l.names) != 0) return nullptr;
  for (size_t i = 0; i < l.names.size(); ++i) l.by_upper[AsciiUpper(l.names[i])].push_back(i);
  if (!StampSettled(stamp)) {
    // This one slot is never searched, only overwritten by the next young listing, so a young
    // directory is read again at every call.
    g_listings.fresh = std::move(l);
    return &g_listings.fresh;
  }
  // Clearing destroys listings that earlier calls returned. The callers here allow for that: each
  // finishes with its listing before it asks for another.
  if (g_listings.kept.size() >= kMaxListings) g_listings.kept.clear();
  return &(g_listings.kept[dir] = std::move(l));
}

// ---- One directory -------------------------------------------------------------

// What a name may be found as: NAME, NAME.BAT, NAME.COM, NAME.EXE; a name
// ending in .COM or .EXE also without it.
std::vector<std::string> Candidates(std::string_view name) {
  std::string n(name);
  if (EndsWithNoCase(n, ".COM") || EndsWithNoCase(n, ".EXE")) {
    // "FOO.EXE" gives "FOO.EXE", then "FOO". The length test keeps a bare ".EXE" from giving an
    // empty name.
    if (n.size() > 4) return {n, n.substr(0, n.size() - 4)};
    return {n};
  }
  // Any dot counts as an extension, so "tool-1.2" is tried only as it stands.
  if (n.find('.') != std::string::npos) return {n};
  return {n, n + ".BAT", n + ".COM", n + ".EXE"};
}

// The file, when it is what a lookup may find: a readable regular batch
// file, or an executable regular file.
Found Usable(const std::string& full) {
  struct stat st;
  // stat() follows symbolic links, so a link to a regular file is accepted and a directory is not.
  if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Found::None;
  // The name alone decides the kind: a .BAT file with its execute bit set is still a batch file,
  // and one without it needs only to be readable.
  const bool batch = EndsWithNoCase(full, ".BAT");
  if (access(full.c_str(), batch ? R_OK : X_OK) != 0) return Found::None;
  return batch ? Found::Batch : Found::Program;
}

Found TryEntry(const std::string& dir, const std::string& entry, std::string& host_path) {
  std::string full = JoinHostPath(dir, entry);
  Found f = Usable(full);
  // Written on a hit only, so misses leave the caller's string as it was and the next candidate
  // can be tried with it.
  if (f != Found::None) host_path = full;
  return f;
}

// The spellings tried with a stat each: as written, and in lower case.
Found TrySpellings(const std::string& dir, const std::string& cand, std::string& host_path) {
  Found f = TryEntry(dir, cand, host_path);
  if (f != Found::None) return f;
  const std::string lower = AsciiLower(cand);
  // A name already in lower case is not looked at twice. "Make" is tried as "Make" and "make"; an
  // entry "MAKE" is left to the listing.
  if (lower != cand) f = TryEntry(dir, lower, host_path);
  return f;
}

// The listing is read at most once for all the candidates of one lookup
// (`listed` says whether it was).
Found TryListing(const std::string& dir, const std::string& cand, bool dos_names, bool& listed,
                 const Listing*& l, std::string& host_path) {
  // `listed` is separate from `l` because a null `l` may also mean that the directory could not be
  // read; it is then not tried again for the remaining candidates.
  if (!listed) {
    l = ListDirectory(dir);
    listed = true;
  }
  if (!l) return Found::None;
  const std::string upper = AsciiUpper(cand);
  auto it = l->by_upper.find(upper);
  if (it != l->by_upper.end()) {
    // The first usable entry in byte order wins. A directory "RUN" therefore does not hide a
    // program "Run", since TryEntry refuses the directory and the loop goes on.
    for (size_t i : it->second) {
      Found f = TryEntry(dir, l->names[i], host_path);
      if (f != Found::None) return f;
    }
  }
  if (dos_names && upper.find('~') != std::string::npos) {
    // Asked only when no real entry of that name was usable. An answer that equals the name apart
    // from case is dropped, as the loop above has already tried it.
    const std::string e = HostNameOf(dir, upper);
    if (!e.empty() && AsciiUpper(e) != upper) return TryEntry(dir, e, host_path);
  }
  return Found::None;
}

// True for "..\X", "C:\X" and "C:X"; false for "1:X", as a drive must be a letter. Callers test
// for "/" first, since a word that holds one is a Linux path even with a backslash in it.
bool IsDosPath(std::string_view word) {
  if (word.find('\\') != std::string_view::npos) return true;
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

// A path's directory and last component; the last is empty for "X/".
void SplitLast(std::string_view path, std::string_view seps, std::string& dir, std::string& name) {
  // Without a separator `cut` is npos and `cut + 1` wraps to 0, which leaves `dir` empty and puts
  // the whole path in `name`. Otherwise `dir` keeps its separator: "C:\TOOLS\X" splits into
  // "C:\TOOLS\" and "X", "C:X" into "C:" and "X".
  size_t cut = path.find_last_of(seps);
  dir = std::string(path.substr(0, cut + 1));
  name = std::string(path.substr(cut + 1));
}

Found FindByLinuxPath(std::string_view word, const std::string* host_cwd, std::string& host_path) {
  std::string full(word);
  if (full.front() != '/') {
    std::string cur = host_cwd ? *host_cwd : CurrentHostDir();
    // A relative path cannot be resolved when the current directory has no host path.
    if (cur.empty()) return Found::None;
    full = JoinHostPath(cur, full);
  }
  // The path exactly as written goes first; only when it is not usable are the extensions and
  // other spellings tried in its directory.
  Found f = Usable(full);
  if (f != Found::None) {
    host_path = full;
    return f;
  }
  std::string dir, name;
  SplitLast(full, "/", dir, name);
  if (name.empty()) return Found::None;
  return FindInHostDir(dir, name, false, host_path);
}

Found FindByDosPath(std::string_view word, std::string& host_path) {
  std::string dir, name;
  SplitLast(word, "\\:", dir, name);
  if (name.empty()) return Found::None;
  // "C:\X\" names the directory "C:\X"; "\" and "C:\" are roots.
  if (dir.size() > 1 && dir.back() == '\\' && !(dir.size() == 3 && dir[1] == ':')) dir.pop_back();
  std::string host_dir;
  if (DosToHost(dir, host_dir) != 0) return Found::None;
  // DOS aliases count here, unlike in FindByLinuxPath, because the word was written as a DOS path.
  return FindInHostDir(host_dir, name, true, host_path);
}

// A leading "~" or "~USER" as the shell expands it: the home directory
// ($HOME, or the user's from the password file). Unchanged when there is
// none.
std::string ExpandTilde(std::string word) {
  if (word.empty() || word.front() != '~') return word;
  const size_t slash = word.find('/');
  // For "~ann/bin" the slash is at 4, so three characters from 1 give "ann". For "~/X" the length
  // is 0 and the user is empty, which means the current one.
  const std::string user = word.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (user.empty()) {
    const char* h = std::getenv("HOME");
    // An empty HOME counts as unset and leaves the choice to the password file.
    if (h && *h) home = h;
  }
  if (home.empty()) {
    const passwd* pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) return word;
  // The slash stays with the rest: "~/X" with HOME "/home/ann" becomes "/home/ann/X".
  return home + (slash == std::string::npos ? std::string() : word.substr(slash));
}

}  // namespace

bool IsCommandName(std::string_view word) {
  if (word.empty()) return false;
  for (char ch : word) {
    // char may be signed; without the cast, characters from 0x80 up would be negative and be
    // refused as control characters.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

Found FindInHostDir(const std::string& host_dir, std::string_view name, bool dos_names,
                    std::string& host_path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return Found::None;
  bool listed = false;
  const Listing* listing = nullptr;
  // One candidate goes through every spelling and the listing before the next is tried, so an
  // executable "RuN" is found for "run" ahead of "run.bat".
  for (const std::string& cand : Candidates(name)) {
    Found f = TrySpellings(host_dir, cand, host_path);
    if (f == Found::None) f = TryListing(host_dir, cand, dos_names, listed, listing, host_path);
    if (f != Found::None) return f;
  }
  return Found::None;
}

Found FindProgram(std::string_view dos_word, const std::string& path_env, std::string& host_path,
                  const std::string* host_cwd) {
  if (!IsCommandName(dos_word)) return Found::None;
  if (dos_word.find('/') == std::string_view::npos && IsDosPath(dos_word))
    return FindByDosPath(dos_word, host_path);
  // A Linux path or name is spelled on the host in the locale's encoding.
  const std::string host_word = ExpandTilde(Cp437ToLocaleText(dos_word));
  // A view into `host_word`, which has to outlive it. The test for "/" is made on the expanded
  // word, because a home directory brings slashes of its own.
  std::string_view word = host_word;
  if (word.find('/') != std::string_view::npos) return FindByLinuxPath(word, host_cwd, host_path);
  std::string cur = host_cwd ? *host_cwd : CurrentHostDir();
  // Without a current directory on the host the search goes straight to PATH.
  if (!cur.empty()) {
    Found f = FindInHostDir(cur, word, true, host_path);
    if (f != Found::None) return f;
  }
  for (std::string_view entry : SplitPath(path_env, ":")) {
    if (entry.front() != '/') continue;  // only absolute entries
    // The order of directories outranks that of extensions: X.EXE in an earlier entry wins over
    // X.BAT in a later one. DOS aliases do not match in PATH directories.
    Found f = FindInHostDir(std::string(entry), word, false, host_path);
    if (f != Found::None) return f;
  }
  return Found::None;
}

// The argument must not be empty, since its first character is read below; main checks this before
// the call. `host_path` is set only when the result is Found.
BatchArg FindBatchArgument(std::string_view arg, std::string& host_path) {
  std::string full;
  if (arg.find('/') == std::string_view::npos && IsDosPath(arg)) {
    if (DosToHost(arg, full) != 0) return BatchArg::Missing;
  } else {
    full = std::string(arg);
  }
  if (full.front() != '/') {
    char buf[4096];
    if (getcwd(buf, sizeof buf) == nullptr) return BatchArg::Missing;
    full = JoinHostPath(buf, full);
  }
  // Tests the type and not the permission, so that a file which exists but cannot be read ends as
  // Denied and not as Missing.
  auto regular = [](const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  std::string found;
  if (regular(full)) {
    found = full;
  } else {
    std::string dir, name;
    SplitLast(full, "/", dir, name);
    if (name.empty()) return BatchArg::Missing;
    std::vector<std::string> names = {name};
    // "L" is looked for as "L" and then "L.BAT"; a name with a dot, only as itself.
    if (name.find('.') == std::string::npos) names.push_back(name + ".BAT");
    for (const std::string& n : names) {
      for (const std::string& spelled : {n, AsciiLower(n)}) {
        // The loops do not break here; the test of `found` makes the first hit stay.
        if (found.empty() && regular(JoinHostPath(dir, spelled))) found = JoinHostPath(dir, spelled);
      }
      // The directory is read only after both spellings have missed.
      const Listing* l = found.empty() ? ListDirectory(dir) : nullptr;
      if (l) {
        auto it = l->by_upper.find(AsciiUpper(n));
        if (it != l->by_upper.end())
          for (size_t i : it->second)
            if (found.empty() && regular(JoinHostPath(dir, l->names[i])))
              found = JoinHostPath(dir, l->names[i]);
      }
      if (!found.empty()) break;
    }
  }
  if (found.empty()) return BatchArg::Missing;
  if (access(found.c_str(), R_OK) != 0) return BatchArg::Denied;
  host_path = found;
  return BatchArg::Found;
}

// Nothing can be escaped inside single quotes, so a quote in the text closes the word, is added
// after a backslash and opens the word again: it's becomes 'it'\''s'. An empty text gives '',
// still one word.
std::string ShellQuote(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "'\\''";
    else
      r += c;
  }
  r += '\'';
  return r;
}

// Nothing is put between the two, so `rest` has to bring its own leading blank.
std::string ShellCommand(const std::string& host_path, std::string_view rest) {
  return ShellQuote(host_path) + std::string(rest);
}

bool NamesLauncher(std::string_view word) {
  size_t cut = word.find_last_of("\\/:");
  std::string name = AsciiUpper(cut == std::string_view::npos ? word : word.substr(cut + 1));
  // One extension at most is taken off: "C:\Z\zebpick.exe" leaves "ZEBPICK", while "ZEBPICK.BAT"
  // stays whole and does not match.
  if (EndsWithNoCase(name, ".EXE") || EndsWithNoCase(name, ".COM")) name.resize(name.size() - 4);
  return name == kLauncherName;
}

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Where a "#" starts a comment of the shell: at the start of a word.
bool StartsWord(std::string_view s, size_t at) {
  return at == 0 || std::string_view(" \t;&|()<>").find(s[at - 1]) != std::string_view::npos;
}

}  // namespace

bool IsShellWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      // reserved words
      "!", "{", "}", "case", "do", "done", "elif", "else", "esac", "fi", "for", "if", "in", "then",
      "until", "while",
      // builtins that no program stands for
      ".", "alias", "bg", "break", "command", "continue", "eval", "exec", "export", "fc", "fg",
      "getopts", "hash", "jobs", "read", "readonly", "return", "set", "shift", "times", "trap",
      "ulimit", "umask", "unalias", "unset", "wait"};
  if (word.empty()) return false;
  if (word.front() == '(') return true;
  for (std::string_view w : kWords)
    if (word == w) return true;
  // NAME=value: a name of letters, digits and "_", not starting with a digit.
  const size_t eq = word.find('=');
  // An "=" in front has no name before it, so "=x" is no assignment.
  if (eq == 0 || eq == std::string_view::npos || (word[0] >= '0' && word[0] <= '9')) return false;
  for (size_t i = 0; i < eq; ++i) {
    const char c = word[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}

bool RunsOneCommand(std::string_view rest) {
  bool single = false, dquote = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // Single quotes are tested before the backslash, which is an ordinary character inside them.
    if (single) {
      single = c != '\'';
    } else if (c == '\\') {
      // Skips the escaped character both in double quotes and outside quotes, so \" does not end a
      // quoted text.
      ++i;
    } else if (dquote) {
      dquote = c != '"';
    } else if (c == '\'' || c == '"') {
      (c == '\'' ? single : dquote) = true;
    } else if (c == '#' && StartsWord(rest, i)) {
      break;
    } else if (std::string_view(";&|()\n").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool ProgramCommand(const std::string& host_path, std::string_view rest, const std::string& path_env,
                    const std::string* host_cwd, std::string& command) {
  std::string out = host_path.empty() ? std::string() : ShellQuote(host_path);
  size_t piece = 0;  // the start of the text not yet put out
  bool single = false, dquote = false;
  size_t i = 0;
  while (i < rest.size()) {
    const char c = rest[i];
    if (single) {
      if (c == '\'') single = false;
      ++i;
    } else if (c == '\\') {
      // May step one past the end when the backslash is the last character; the loop test allows
      // for it and the text is still put out from `piece`.
      i += 2;
    } else if (dquote) {
      if (c == '"') dquote = false;
      ++i;
    } else if (c == '\'' || c == '"') {
      (c == '\'' ? single : dquote) = true;
      ++i;
    } else if (c == '#' && StartsWord(rest, i)) {
      break;  // the rest of the line is a comment
    } else if (c != '|' || (i > 0 && rest[i - 1] == '>')) {
      ++i;
    } else if (i + 1 < rest.size() && rest[i + 1] == '|') {
      i += 2;  // the shell's "or", as written
    } else {
      // With rest " A.TXT|SORT /R" the bar is at 6, `start` is 7 and `end` is 11. " A.TXT|" is put
      // out, then the quoted path of SORT, and " /R" follows after the loop.
      size_t start = i + 1;
      while (start < rest.size() && IsBlankChar(rest[start])) ++start;
      size_t end = start;
      while (end < rest.size() && std::string_view(" \t|<>").find(rest[end]) == std::string_view::npos) ++end;
      std::string host;
      // The word goes in as code page 437, since FindProgram converts it itself. A bar with
      // nothing after it gives an empty word, which FindProgram refuses.
      if (FindProgram(rest.substr(start, end - start), path_env, host, host_cwd) != Found::Program)
        return false;
      // Converting piece by piece is possible because code page 437 has one byte to a character,
      // so no cut can split one.
      out += Cp437ToLocaleText(rest.substr(piece, start - piece));
      out += ShellQuote(host);
      piece = i = end;
    }
  }
  out += Cp437ToLocaleText(rest.substr(piece));
  // Assigned only here, after every piped word was found.
  command = std::move(out);
  return true;
}

}  // namespace zebcmd
