// Runs a program as its own process, its output captured.
#pragma once

#include <string>
#include <vector>

namespace kel::testing {

struct Finished {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (searched on PATH when it holds no '/') with standard input
// from `stdinPath` (or /dev/null) and standard output to `stdoutPath` when
// given, else captured. `scratchDir` holds the capture files.
Finished runProgram(const std::vector<std::string>& argv, const std::string& scratchDir,
                    const std::string& stdinPath = "", const std::string& stdoutPath = "");

// A helper program of this build.
std::string helper(const std::string& name);

}  // namespace kel::testing
