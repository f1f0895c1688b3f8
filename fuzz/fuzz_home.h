// What the fuzz targets share: a directory of their own to work in, files
// written there, and the headless platform reset before each input.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/program.h"
#include "support/headless.h"

namespace zebfuzz {

// While one lives, the process works in a directory of its own under the
// temporary directory (made at the first input, removed when the process
// ends); then it is back where it was, so that the fuzzer's own relative
// paths (corpus, artifacts) keep their meaning between inputs.
class FuzzHome {
 public:
  FuzzHome() {
    static const std::string home = MakeHome();
    back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back_ < 0 || home.empty() || chdir(home.c_str()) != 0) abort();
  }
  ~FuzzHome() {
    if (fchdir(back_) != 0) abort();
    close(back_);
  }
  FuzzHome(const FuzzHome&) = delete;
  FuzzHome& operator=(const FuzzHome&) = delete;

 private:
  static std::string MakeHome() {
    const char* tmp = getenv("TMPDIR");
    static std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/zebfuzz-XXXXXX";
    if (!mkdtemp(made.data())) return {};
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }
  int back_ = -1;
};

// Writes bytes as the whole file name in the current directory. The old file
// is removed first rather than cut short: a file system that flushes a
// truncated file on close (ext4) would make every input wait for the disk.
inline void WriteFile(const char* name, std::string_view bytes) {
  unlink(name);
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) abort();
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Runs step with the platform fresh and headless; a program end (a reported
// failure, the run time's stop) and a wait for a key that never comes end
// the step as they would end the program.
template <typename Step>
void RunAsProgram(Step step) {
  ResetPlatform();
  try {
    step();
  } catch (const ProgramEnded&) {
  } catch (const HeadlessInputExhausted&) {
  }
}

}  // namespace zebfuzz
