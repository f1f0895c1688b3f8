// The run time's IOChecks set for a stretch of file operations: false leaves
// a failure pending for IOResult, true stops the program at once. The
// caller's value comes back when the stretch ends, whichever way it ends.
#pragma once
#include "platform/textfile.h"

class IOChecksAs {
 public:
  explicit IOChecksAs(bool on) : saved_(IOChecks) { IOChecks = on; }
  ~IOChecksAs() { IOChecks = saved_; }
  IOChecksAs(const IOChecksAs&) = delete;
  IOChecksAs& operator=(const IOChecksAs&) = delete;

 private:
  bool saved_;
};
