// Scratch directories and golden-file checks for the document tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kel::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` inside the directory and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string readBytes(const std::string& path);

// Compares `actual` with tests/documents/golden/<name> byte for byte. With
// KEL_UPDATE_GOLDEN=1 in the environment the golden is rewritten instead
// (check the new file by eye before committing it).
::testing::AssertionResult matchesGolden(const std::string& name, const std::string& actual);

}  // namespace kel::testing
