// Whole runs on small boards, their documents compared byte for byte with
// golden files, and the sort commands they ran.
#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "platform/clock.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "screen/screen.h"

namespace kel::testing {
namespace {

const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";

// One board and what its run must give. The name does three jobs: folder under kGolden, tag of the
// scratch directory and suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores, as gtest demands.
struct GoldenCase {
  const char* name;
  const char* board;  // null: the case's own board/ folder
  // Compared whole and in order; an empty list means that the run must not warn at all.
  std::vector<std::string> warnings;
};

// A final '\n' adds no empty line, and a last line without one is kept: "a\nb\n" and "a\nb" both
// give a, b.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class GoldenRun : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenRun, WritesTheDocumentsByteForByte) {
  const GoldenCase& c = GetParam();
  fs::path board = c.board ? fs::path(KEL_SOURCE_DIR) / c.board : kGolden / c.name / "board";
  fs::path expected = kGolden / c.name / "expected";
  ScratchDir dir(c.name);
  fs::copy(board, dir.path(), fs::copy_options::recursive);

  FixedClock clock({1992, 12, 21}, {21, 5});
  RecordingInterpreter commands;
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RunEnvironment env{clock, commands, status, nullptr};
  const RunOptions options;
  RunReport report;

  ASSERT_EQ(runKelList(options, env, &report), 0) << report.error;
  EXPECT_EQ(report.warnings.texts(), c.warnings);

  for (const char* doc : {"MLIST.TXT", "BULLET1.TXT"}) {
    SCOPED_TRACE(doc);
    std::string want = readFile(expected / doc);
    std::string got = readFile(doc);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                    got.begin();
  }
  // The sorter chosen for each category, then the archiver when one is set.
  std::vector<std::string> sorts = splitLines(readFile(expected / "commands.txt"));
  std::vector<std::string> ran = commands.commands;
  if (!ran.empty() && ran.back().rfind("pkzip ", 0) == 0) ran.pop_back();
  EXPECT_EQ(ran, sorts);
  // Only the documents (and the board) are left: no work file, no temporary.
  // (The compressed file is the archiver's, of which the recording one
  // makes a stand-in.)
  for (const std::string& name : listDir(".")) {
    if (name == "MLIST.ZIP") continue;
    EXPECT_TRUE(fs::exists(board / name) || fs::exists(expected / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, GoldenRun,
    ::testing::Values(
        // The documents keep every cut as it always was; the run tells of each.
        GoldenCase{"demo", "examples/demo",
                   {"1 Category File description cut at a comma: it is line 3 of \"CATS.DAT\", "
                    "listed as \"arcade and adventure\""}},
        GoldenCase{"no_category", nullptr,
                   {"4 KEL lines name an area code of no category: ARC (3), COM (1)"}},
        GoldenCase{"category_lines", nullptr,
                   {"Category File line skipped: \"CATS.DAT\": line 4 has no fields where they belong",
                    "last line of \"CATS.DAT\" not read: it has no line end"}},
        GoldenCase{"ad_absent", nullptr, {}},
        GoldenCase{"ad_empty_setting", nullptr, {}},
        GoldenCase{"ad_one_char", nullptr, {}},
        GoldenCase{"ad_lines", nullptr,
                   {"2 BBS ad lines wider than 80 columns lose their 81st character: the first is "
                    "line 2 of \"AD.TXT\""}},
        GoldenCase{"bbs_name_7", nullptr, {"1 KEL line names an area code of no category: COM (1)"}},
        GoldenCase{"bbs_name_72", nullptr, {"1 KEL line names an area code of no category: COM (1)"}},
        GoldenCase{"bbs_name_73", nullptr, {"1 KEL line names an area code of no category: COM (1)"}},
        GoldenCase{"bbs_name_74", nullptr,
                   {"kel_lst.cfg line 1 (BBS name): 74 characters, more than the 73 the list's "
                    "header box holds: the name is left out of the box",
                    "1 KEL line names an area code of no category: COM (1)"}},
        GoldenCase{"descriptions", nullptr, {}},
        GoldenCase{"sort_700_701", nullptr, {}},
        GoldenCase{"same_area_twice", nullptr, {"1 KEL line names an area code of no category: COM (1)"}},
        GoldenCase{"area_case", nullptr, {}},
        GoldenCase{"over_2gb", nullptr, {}},
        GoldenCase{"empty_kel", nullptr, {}},
        // The rest of the line of 90 characters, and the line of 79.
        GoldenCase{"kel_lines", nullptr,
                   {"2 KEL lines too short for an area code (columns 77-79) left out: the first "
                    "is record 5 of \"KEL.DAT\""}},
        GoldenCase{"new_files", nullptr, {}}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kel::testing
