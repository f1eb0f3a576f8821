/*
 * Gives each test a private directory under the system's temporary path and moves whole files in
 * and out as byte strings. ScratchDir wraps a TempDir and also makes it the process-wide current
 * directory. The other helpers stand alone.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kel::testing {

TempDir::TempDir(const std::string& tag) {
  std::string pattern = (fs::temp_directory_path() / ("kel-" + tag + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScratchDir::ScratchDir(const std::string& tag) : old_(fs::current_path()), dir_(tag) {
  fs::current_path(dir_.path());
}

// This body runs before dir_ is destroyed, so the process has left the directory when it is
// removed.
ScratchDir::~ScratchDir() { fs::current_path(old_); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  writeFile(p, bytes);
  return p;
}

std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as "".
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string commandOutput(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kel::testing
