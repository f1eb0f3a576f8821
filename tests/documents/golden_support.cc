#include "golden_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kel::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kel-doc-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The first line that differs, shown with its number, for the failure text.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  int line = 1;
  for (size_t i = 0; i < lineStart; ++i) line += expected[i] == '\n';
  auto lineOf = [&](const std::string& s) {
    if (lineStart >= s.size()) return std::string("<end>");
    size_t end = s.find('\n', lineStart);
    return s.substr(lineStart, end == std::string::npos ? std::string::npos : end - lineStart);
  };
  std::ostringstream out;
  out << "first difference at byte " << at << " (line " << line << ", column " << at - lineStart
      << ")\n  golden: [" << lineOf(expected) << "]\n  actual: [" << lineOf(actual) << "]";
  return out.str();
}

}  // namespace

::testing::AssertionResult matchesGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(KEL_TEST_DATA) + "/documents/golden/" + name;
  const char* update = std::getenv("KEL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "rewrote " << path;
  }
  if (!std::filesystem::exists(path)) {
    return ::testing::AssertionFailure() << "no golden file " << path;
  }
  const std::string expected = readBytes(path);
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << firstDifference(expected, actual);
}

}  // namespace kel::testing
