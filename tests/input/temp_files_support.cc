/*
 * Each object owns one uniquely named directory, made by the constructor, filled through write()
 * and deleted by the destructor.
 */
#include "temp_files_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kel::testing {

TempFiles::TempFiles() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kel_input_XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` holds the real name only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempFiles::~TempFiles() {
  // With an error code, remove_all reports failure without throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string TempFiles::write(const std::string& name, const std::string& bytes) const {
  std::string p = path(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

}  // namespace kel::testing
