// A scratch directory for a test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace kel::testing {

class TempFiles {
 public:
  TempFiles();
  ~TempFiles();
  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes `bytes` to `name` (inside the directory) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string dir_;
};

}  // namespace kel::testing
