// Sorters side by side (-j) through the real program: the documents are
// those of one category at a time, byte for byte, on every golden board and
// on one of many categories; no work directory stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

// The documents without their update stamps, which follow the clock.
std::string withoutStamp(std::string text) {
  for (size_t at; (at = text.find("Last Updated")) != std::string::npos;) {
    text.erase(at, text.find('\r', at) - at);
  }
  return text;
}

// The board's documents after a run with `jobs`.
std::map<std::string, std::string> documentsOf(const fs::path& from, const char* jobs) {
  Board board;
  for (const auto& e : fs::directory_iterator(board.dir())) fs::remove_all(e.path());
  fs::copy(from, board.dir(), fs::copy_options::recursive);
  Launch how;
  how.args = {"-j", jobs};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
  std::map<std::string, std::string> docs;
  for (const auto& [name, bytes] : board.snapshot()) {
    if (fs::exists(from / name) || name.ends_with(".ZIP")) continue;
    docs[name] = withoutStamp(bytes);
  }
  docs["(stderr)"] = o.err;
  return docs;
}

TEST(Jobs, SideBySideWritesWhatOneAtATimeWrites) {
  std::vector<fs::path> boards;
  for (const auto& e : fs::directory_iterator(fs::path(KEL_TEST_DATA) / "run" / "golden")) {
    if (fs::exists(e.path() / "board" / "kel_lst.cfg")) boards.push_back(e.path() / "board");
  }
  // 40 categories, two of them over 700 files, one with a negative size.
  testing::TempDir scratch("many");
  const fs::path many = scratch.path();
  std::string cats, kel;
  for (int c = 0; c < 40; ++c) {
    char code[4];
    std::snprintf(code, sizeof code, "C%02d", c);
    cats += "\"AREA" + std::to_string(c) + "\",\"" + code + "\",\"Area number " + std::to_string(c) + "\"\r\n";
    const int files = c == 3 || c == 17 ? 900 : 1 + c % 7;
    for (int f = files; f > 0; --f) {
      char line[128];
      std::snprintf(line, sizeof line, "F%05d%02d.ZIP %8d  01-15-94  File %d of area %-20d%s\r\n", f, c,
                    c == 9 && f == 1 ? -500 : f * 37 + c, f, c, code);
      kel += line;
    }
  }
  writeFile(many / "CATS.DAT", cats);
  writeFile(many / "KEL.DAT", kel);
  writeFile(many / "kel_lst.cfg",
            "Many Areas BBS\r\nCATS.DAT\r\nKEL.DAT\r\nMLIST.TXT\r\nMLIST\r\nz\r\nn\r\nBLT1.TXT\r\nAD.TXT\r\n");
  boards.push_back(many);
  ASSERT_GE(boards.size(), 10u);
  for (const fs::path& b : boards) {
    SCOPED_TRACE(b.string());
    const auto one = documentsOf(b, "1");
    EXPECT_EQ(documentsOf(b, "3"), one);
    EXPECT_EQ(documentsOf(b, "64"), one);
  }
}

}  // namespace
}  // namespace kel::faults
