// What the command interpreter tells a program that a batch file line
// started: which batch file it runs and where it goes on reading when the
// program ends. A program that rewrites the running batch file (the
// launcher) fits its rewrite to that place.
#pragma once
#include <cstdint>
#include <string>

// The environment variables that carry it.
constexpr const char* kBatchFileVar = "ZEB_BATCH";          // host path
constexpr const char* kBatchOffsetVar = "ZEB_BATCH_OFFSET";  // decimal byte offset

// A program that ends with this exit status asks the interpreter to end the
// batch instead of going on reading: the launcher uses it when it made no
// pick and could not cut an old command block off the batch file.
constexpr int kExitEndBatch = 99;

// Read by the program: false when it was not started from a batch file
// (either variable missing or not a number).
bool RunningBatch(std::string& host_path, uint64_t& resume_offset);

// Set by the interpreter just before it starts a program (in the child, or
// in its own environment which the child inherits).
void SetRunningBatch(const std::string& host_path, uint64_t resume_offset);
