// What a category pass hands the sorter: hold_fil with the selected records
// in database order, each "%-80.80s" of its listing text and a line end.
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

std::string holdLine(const std::string& listingText) {
  std::string line = listingText.substr(0, 80);
  line.resize(80, ' ');
  return line + "\r\n";
}

TEST(CategoryPass, HoldFileKeepsDatabaseOrderAndTheFixedWidth) {
  ScratchDir dir("pass");
  fs::copy(kGolden / "kel_lines" / "board", dir.path(), fs::copy_options::recursive);
  std::string kel = readFile("KEL.DAT");
  // The records of the board, as the reader gives them (line ends as '\n').
  std::vector<std::string> lines;
  for (size_t start = 0; start < kel.size();) {
    size_t end = kel.find("\r\n", start);
    lines.push_back(kel.substr(start, end - start) + "\n");
    start = end + 2;
  }
  auto listing = [&](int i) { return lines[i].substr(0, lines[i].size() - 4); };
  // LONG90 is read as a piece of 84 characters and a short rest.
  const std::string long90 = lines[3].substr(0, 84);
  const std::string one = holdLine(listing(0)) + holdLine(listing(1)) + holdLine(listing(2)) +
                          holdLine(long90.substr(0, 80));
  const std::string two = holdLine(listing(5)) + holdLine(listing(6)) + holdLine(listing(7)) +
                          holdLine(listing(8)) + holdLine(listing(9));

  FixedClock clock({1992, 12, 21}, {21, 5});
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RecordingInterpreter commands;
  std::vector<std::string> held;
  commands.onRun = [&](const std::string& command) {
    if (command.rfind("sort.exe", 0) == 0) held.push_back(readFile("hold_fil"));
  };
  RunEnvironment env{clock, commands, status, nullptr};
  const RunOptions options;
  RunReport report;
  ASSERT_EQ(runKelList(options, env, &report), 0) << report.error;
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], one);
  EXPECT_EQ(held[1], two);
}

}  // namespace
}  // namespace kel::testing
