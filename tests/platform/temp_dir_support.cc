/*
 * Creates a uniquely named directory under the system's temporary directory, writes and reads
 * files in it by name, and deletes the tree on destruction.
 */
#include "temp_dir_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kel::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so the string holds the real path only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "kel-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kel::testing
