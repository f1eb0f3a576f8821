// --check's findings about directory names on the bulletin, and the report.
#include "run/check_report.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

TEST(CheckReport, DirectoryNamesThatBecomeOneOnTheBulletin) {
  const std::vector<std::pair<int, std::string>> names = {
      {1, "CPM\\ZCPR33"},      {2, "CPM\\ZCPR33\\A-R"}, {3, "UTIL"},
      {4, "CPM\\ZCPR33\\S-Z"}, {6, "UTIL"},  // the same name twice is not cut
      {7, "ABCDEFGHIJ"},       {8, "ABCDEFGHIK"},
  };
  std::vector<CheckFindings::SameBulletinName> same = sameBulletinNames(names);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].shown, "CPM\\ZCPR33");
  EXPECT_EQ(same[0].dirNames, (std::vector<std::string>{"CPM\\ZCPR33", "CPM\\ZCPR33\\A-R",
                                                        "CPM\\ZCPR33\\S-Z"}));
  EXPECT_EQ(same[0].firstLine, 1);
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

// The lines of the report from the one that starts with `from` up to the
// one before `to`.
std::vector<std::string> section(const std::string& text, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> lines;
  size_t at = text.find("\n" + from);
  if (at == std::string::npos) return lines;
  for (++at; text.compare(at, to.size(), to) != 0;) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

CheckFindings::SameBulletinName group(const std::string& shown, const std::string& prefix,
                                      int names) {
  CheckFindings::SameBulletinName same{shown, {}, 270};
  for (int i = 0; i < names; ++i) same.dirNames.push_back(prefix + std::to_string(100 + i));
  return same;
}

// A group of names equal on the bulletin (a real board has 311 under
// "SIMTEL\SIG") is one line: its count, the first names that fit in 79
// columns, and how many more; the largest groups come first.
TEST(CheckReport, AGroupOfNamesEqualOnTheBulletinIsOneLine) {
  CheckFindings f;
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  f.sameBulletinNames = {group("SIMTEL\\SIG", "SIMTEL\\SIGM\\VOL", 311),
                         group("UTIL", "UTIL", 2), group("UTIL\\A", "UTIL\\A", 3),
                         group("BEEHIVE\\TE", "BEEHIVE\\TEXT\\WITH\\A\\LONG\\NAME", 2),
                         group("DIRNAME", std::string(80, 'D'), 2)};
  EXPECT_EQ(section(checkReportText(f), "Bulletin names", "Warnings:"),
            (std::vector<std::string>{
                "Bulletin names equal once cut to 10 characters: 5",
                "  \"SIMTEL\\SIG\": 311 names from line 270: \"SIMTEL\\SIGM\\VOL100\", and 310 more",
                // The largest groups first, the others in Category File order.
                "  \"UTIL\\A\": 3 names from line 270: \"UTIL\\A100\", \"UTIL\\A101\", \"UTIL\\A102\"",
                "  \"UTIL\": 2 names from line 270: \"UTIL100\", \"UTIL101\"",
                "  \"BEEHIVE\\TE\": 2 names from line 270: \"BEEHIVE\\TEXT\\WITH\\A\\LONG\\NAME100\", "
                "and 1 more",
                // A name wider than the line is still shown.
                "  \"DIRNAME\": 2 names from line 270: \"" + std::string(80, 'D') + "100\", and 1 more",
            }));
}

// Every list stops at a page's worth: the rest counted in "and N more".
TEST(CheckReport, EveryListIsCutShortWithACount) {
  CheckFindings f;
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  for (int i = 0; i < 25; ++i) {
    f.chain.push_back({"KEL" + std::to_string(i) + ".DAT", "/b/KEL" + std::to_string(i) + ".DAT", 1});
    f.cutDescriptions.push_back({i + 1, "DIR" + std::to_string(i), "cut"});
    f.sameBulletinNames.push_back(group("G" + std::to_string(i), "G" + std::to_string(i) + "X", 2));
  }
  for (int i = 0; i < 45; ++i) f.orphanCodes.push_back({"C" + std::to_string(10 + i), 1});
  // 50 runs of two lines, and 1,000 lines not kept.
  for (int i = 0; i < 50; ++i) {
    f.skippedLines.push_back(10 * i + 1);
    f.skippedLines.push_back(10 * i + 2);
  }
  f.skippedCount = 1100;
  const std::string text = checkReportText(f);
  const std::vector<std::string> chain = section(text, "KEL file chain:", "Totals:");
  ASSERT_EQ(chain.size(), 22u) << text;
  EXPECT_EQ(chain[20], "  \"KEL19.DAT\" -> /b/KEL19.DAT: 1 record");
  EXPECT_EQ(chain[21], "  and 5 more");
  const std::vector<std::string> cuts = section(text, "Descriptions cut", "Bulletin names");
  ASSERT_EQ(cuts.size(), 22u) << text;
  EXPECT_EQ(cuts[0], "Descriptions cut at a comma: 25");
  EXPECT_EQ(cuts[21], "  and 5 more");
  const std::vector<std::string> same = section(text, "Bulletin names", "Warnings:");
  ASSERT_EQ(same.size(), 22u) << text;
  EXPECT_EQ(same[21], "  and 5 more");
  EXPECT_NE(text.find(" C49 (1), and 5 more\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("C50"), std::string::npos) << text;
  // The 40 runs shown hold 80 lines: 1,020 more.
  EXPECT_NE(text.find(" 391-392, and 1,020 more\n"), std::string::npos) << text;
}

// The board's texts reach the report escaped, like every message.
TEST(CheckReport, TextsOfTheBoardAreEscaped) {
  CheckFindings f;
  f.directory = "/srv/bbs";
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  f.cutDescriptions.push_back({3, "GAMES", "arcade\x1b[2J"});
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
  f.warnings.add(WarningKind::kSettings, "a warning with \x07 in it");
  const std::string text = checkReportText(f);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  EXPECT_NE(text.find("  \"CATS.DAT\" line 3, \"GAMES\": listed as \"arcade\\x1B[2J\"\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\x9b'), std::string::npos) << text;
  EXPECT_NE(text.find("  \"UTIL\\x9B31mIT\": 2 names from line 4: \"UTIL\\x9B31mITIES\", "
                      "\"UTIL\\x9B31mITY\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  by area code: Z\\x1BZ (2)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("kel_lst: warning: a warning with \\x07 in it\n"), std::string::npos);
  EXPECT_NE(text.find("Result: a run would complete, with warnings\n"), std::string::npos);
}

}  // namespace
}  // namespace kel
