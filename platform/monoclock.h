// The monotonic clock in milliseconds, for waits with a deadline: it never
// jumps with the wall clock. Async-signal-safe.
#pragma once

long long MonotonicMs();
