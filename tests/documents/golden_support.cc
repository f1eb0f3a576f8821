/*
 * Compares a document with its golden file and, when they differ, describes the first differing
 * byte with its line from both texts. In update mode the golden is overwritten and nothing is
 * compared.
 */
#include "golden_support.h"

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kel::testing {

namespace {

// The first line that differs, shown with its number, for the failure text.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // The search starts before the difference so that a differing line feed still belongs to the
  // line it ends: golden "ab\n" against "abX" differs at byte 2, in the line starting at 0.
  size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  int line = 1;
  for (size_t i = 0; i < lineStart; ++i) line += expected[i] == '\n';
  auto lineOf = [&](const std::string& s) {
    // Both texts are equal up to the difference, so one line start serves both; a text that stops
    // there shows as <end>.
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
    // Binary mode keeps the CR LF pairs as they are on every platform.
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "rewrote " << path;
  }
  if (!std::filesystem::exists(path)) {
    return ::testing::AssertionFailure() << "no golden file " << path;
  }
  const std::string expected = readFile(path);
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << firstDifference(expected, actual);
}

}  // namespace kel::testing
