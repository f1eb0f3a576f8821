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
  EXPECT_EQ(same[0].dirNames,
            (std::vector<std::string>{"\"CPM\\ZCPR33\" (line 1)", "\"CPM\\ZCPR33\\A-R\" (line 2)",
                                      "\"CPM\\ZCPR33\\S-Z\" (line 4)"}));
}

// The board's texts reach the report escaped, like every message.
TEST(CheckReport, TextsOfTheBoardAreEscaped) {
  CheckFindings f;
  f.directory = "/srv/bbs";
  f.categoryFile = "CATS.DAT";
  f.inputsRead = true;
  f.cutDescriptions.push_back({3, "GAMES", "arcade\x1b[2J"});
  f.warnings.push_back("a warning with \x07 in it");
  const std::string text = checkReportText(f);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  EXPECT_NE(text.find("  \"CATS.DAT\" line 3, \"GAMES\": listed as \"arcade\\x1B[2J\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("kel_lst: warning: a warning with \\x07 in it\n"), std::string::npos);
  EXPECT_NE(text.find("Result: a run would complete, with warnings\n"), std::string::npos);
}

}  // namespace
}  // namespace kel
