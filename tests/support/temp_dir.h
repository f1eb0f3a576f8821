// Scratch directories and whole-file reads and writes, shared by the tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kel::testing {

namespace fs = std::filesystem;

// A scratch directory for a test, removed with everything in it afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` (inside the directory) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

// A scratch directory that is the current directory for the test's length
// (`tag` shows in its name).
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  fs::path path() const { return dir_.path(); }

 private:
  fs::path old_;
  TempDir dir_;
};

std::string readFile(const std::filesystem::path& p);
// Throws when the file cannot be written.
void writeFile(const std::filesystem::path& p, const std::string& bytes);
// Runs `command` through /bin/sh without a terminal and returns what it
// printed on standard output; *status gets its wait status (-1 when it could
// not be started).
std::string commandOutput(const std::string& command, int* status);
// Names of the entries of `dir`, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

}  // namespace kel::testing
