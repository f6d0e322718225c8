#pragma once

#include <functional>
#include <string>

namespace velorin::test {

// Runs check in a new run of this test program, started afresh rather than
// forked, so that process-wide state (function-local statics, library caches)
// is as a program's first use finds it whatever ran before in this process.
// The test re-runs up to this call in the new process. check returns "" when
// all is well, else what went wrong, which fails the calling test.
void ExpectInFreshProcess(const std::function<std::string()>& check);

}  // namespace velorin::test
