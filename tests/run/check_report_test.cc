// --check's findings about directory names on the bulletin, and the report.
#include "run/check_report.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(CheckReport, DirectoryNamesThatBecomeOneOnTheBulletin) {
  // Names are compared by their first 10 characters. "CPM\ZCPR33" is exactly 10 long, so its A-R
  // and S-Z subdirectories are cut to it, and the three make one finding. The ABCDEFGHI pair
  // differs in the tenth character, which survives the cut, so it makes none.
  const std::vector<std::pair<int, std::string>> names = {
      {1, "CPM\\ZCPR33"},      {2, "CPM\\ZCPR33\\A-R"}, {3, "UTIL"},
      {4, "CPM\\ZCPR33\\S-Z"}, {6, "UTIL"},  // the same name twice is not cut
      {7, "ABCDEFGHIJ"},       {8, "ABCDEFGHIK"},
  };
  std::vector<CheckFindings::SameBulletinName> same = sameBulletinNames(names);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].shown, "CPM\\ZCPR33");
  EXPECT_EQ(same[0].dirNames,
            (std::vector<std::string>{"\"CPM\\ZCPR33\" (line 1)", "\"CPM\\ZCPR33\\A-R\" (line 2)",
                                      "\"CPM\\ZCPR33\\S-Z\" (line 4)"}));
}

// Two neighbouring numbers already make a run, so 3, 4 gives "3-4", while a number with no
// neighbour, such as 5 between 3 and 8, stands alone.
TEST(CheckReport, LineNumbersAsRuns) {
  const struct {
    std::vector<int> lines;
    std::vector<std::string> runs;
  } cases[] = {
      {{}, {}},
      {{7}, {"7"}},
      {{3, 4}, {"3-4"}},
      {{1, 2, 3, 5, 8, 9, 11}, {"1-3", "5", "8-9", "11"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lineRuns(c.lines), c.runs);
}

// A long list (a real board has hundreds of names under one bulletin name)
// is wrapped at 79 columns, every name kept, in order.
TEST(CheckReport, LongListsWrapped) {
  CheckFindings f;
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  CheckFindings::SameBulletinName same{"SIMTEL\\SIG", {}};
  for (int i = 0; i < 40; ++i) {
    same.dirNames.push_back("\"SIMTEL\\SIGM\\VOL" + std::to_string(100 + i) + "\" (line " +
                            std::to_string(270 + i) + ")");
  }
  f.sameBulletinNames.push_back(same);
  const std::string text = checkReportText(f);
  const size_t from = text.find("  \"SIMTEL\\SIG\": ");
  ASSERT_NE(from, std::string::npos) << text;
  std::string joined;
  int lines = 0;
  for (size_t at = from; text.compare(at, 9, "Warnings:") != 0; ++lines) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    EXPECT_LE(line.size(), 79u) << line;
    if (lines > 0) {
      EXPECT_EQ(line.rfind("    \"SIMTEL", 0), 0u) << line;
    }
    // Undoes the wrapping: the four-space indent of a continuation line is dropped and one space
    // put in its place, so the result can be compared with the list written as one line.
    joined += (lines > 0 ? " " : "") + line.substr(lines > 0 ? 4 : 0);
    at = end + 1;
  }
  EXPECT_GT(lines, 10);
  std::string expected = "  \"SIMTEL\\SIG\":";
  for (size_t i = 0; i < same.dirNames.size(); ++i) {
    expected += " " + same.dirNames[i] + (i + 1 < same.dirNames.size() ? "," : "");
  }
  EXPECT_EQ(joined, expected);
}

// The board's texts reach the report escaped, like every message.
TEST(CheckReport, TextsOfTheBoardAreEscaped) {
  CheckFindings f;
  f.directory = "/srv/bbs";
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  f.cutDescriptions.push_back({3, "GAMES", "arcade\x1b[2J"});
  // The literals are split because a hex escape takes in every hex digit after it, so "\x9b31"
  // would be read as one escape. The cut to 10 counts raw bytes, before escaping: UTIL, the 9B
  // byte and 31mIT, which is where ITIES and ITY still agree.
  f.sameBulletinNames = sameBulletinNames({{4,
                                            "UTIL\x9b"
                                            "31mITIES"},
                                           {5,
                                            "UTIL\x9b"
                                            "31mITY"}});
  f.orphanCodes.push_back(
      {"Z\x1b"
       "Z",
       2});
  f.warnings.push_back("a warning with \x07 in it");
  const std::string text = checkReportText(f);
  // Finding no raw byte is not enough, since a report that dropped the text would pass too; the
  // searches below therefore ask for the escaped form.
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  EXPECT_NE(text.find("  \"CATS.DAT\" line 3, \"GAMES\": listed as \"arcade\\x1B[2J\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\x9b'), std::string::npos) << text;
  EXPECT_NE(text.find("  \"UTIL\\x9B31mIT\": \"UTIL\\x9B31mITIES\" (line 4), "
                      "\"UTIL\\x9B31mITY\" (line 5)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  by area code: Z\\x1BZ (2)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("kel_lst: warning: a warning with \\x07 in it\n"), std::string::npos);
  EXPECT_NE(text.find("Result: a run would complete, with warnings\n"), std::string::npos);
}

}  // namespace
}  // namespace kel
