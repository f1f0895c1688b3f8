/*
 * Carries the batch position through two environment variables as text; the reader fills its
 * outputs only after both values pass.
 */
#include "platform/batchlink.h"

#include <cstdlib>
#include <string>

bool RunningBatch(std::string& host_path, uint64_t& resume_offset) {
  const char* file = std::getenv(kBatchFileVar);
  const char* offset = std::getenv(kBatchOffsetVar);
  if (!file || !*file || !offset || !*offset) return false;
  uint64_t v = 0;
  for (const char* p = offset; *p; ++p) {
    // Checked before multiplying, so v * 10 + 9 cannot wrap; signs and spaces fail too.
    if (*p < '0' || *p > '9' || v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
  }
  host_path = file;
  resume_offset = v;
  return true;
}

void SetRunningBatch(const std::string& host_path, uint64_t resume_offset) {
  setenv(kBatchFileVar, host_path.c_str(), 1);
  setenv(kBatchOffsetVar, std::to_string(resume_offset).c_str(), 1);
}
