// The stand-in sorters, run as the sort commands run them: "sort.exe" as a
// filter and "qsort.exe IN OUT". Both must give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "support/temp_dir.h"
#include "tools/process_support.h"

namespace kel::testing {
namespace {

struct SortCase {
  const char* name;
  std::string in;
  // Exact bytes expected, line ends included. Where the last input line has no end and moves up,
  // it takes the end of the line that becomes last: "b\r\na" gives "a\r\nb", the same length.
  std::string want;
};

// Sorts `in` with both programs; each result must be `want`. With a
// memory budget (bytes) smaller than the input, the sorters merge runs
// from temporary files, which must vanish.
void expectBothSort(const TempDir& dir, const std::string& in, const std::string& want,
                    const std::string& budget = "") {
  SCOPED_TRACE("budget " + budget);
  std::vector<std::string> env = {"env"};
  if (!budget.empty()) env.push_back("KEL_SORT_MEMORY=" + budget);
  std::string inPath = dir.write("hold_fil", in);
  std::vector<std::string> filter = env, files = env;
  filter.push_back(helper("sort.exe"));
  Finished filtered = runProgram(filter, dir.path(), inPath, dir.file("new_fil"));
  ASSERT_EQ(filtered.exitStatus, 0) << filtered.err;
  EXPECT_TRUE(dir.read("new_fil") == want) << "sort.exe";
  files.insert(files.end(), {helper("qsort.exe"), inPath, dir.file("q_out")});
  Finished sorted = runProgram(files, dir.path());
  ASSERT_EQ(sorted.exitStatus, 0) << sorted.err;
  EXPECT_TRUE(dir.read("q_out") == want) << "qsort.exe";
  std::vector<std::string> left = listDir(dir.path());
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](const std::string& n) {
    return n == "hold_fil" || n == "new_fil" || n == "q_out" || n == "in" || n == ".stdout" || n == ".stderr";
  })) << ::testing::PrintToString(left);
}

TEST(SortTest, OrderOfTrickyLines) {
  const SortCase cases[] = {
      {"letters fold to upper case, ties by raw bytes", "b\nB\na\nA\n", "A\na\nB\nb\n"},
      {"folding goes up, so letters come before _", "_\na\n", "a\n_\n"},
      {"only ASCII letters fold; bytes 0x80 and up are unsigned", "\x84\nz\n\x8e\n\x80\n",
       "z\n\x80\n\x84\n\x8e\n"},
      {"a shorter line comes first", "AB\nA \nA\n", "A\nA \nAB\n"},
      {"line ends stay with their lines", "b\r\na\n", "a\nb\r\n"},
      {"the CR of a line end is not compared", "a\x01\na\r\n", "a\r\na\x01\n"},
      {"equal lines", "x\r\nx\r\n", "x\r\nx\r\n"},
      {"no final line end, line stays last", "a\nb", "a\nb"},
      {"no final line end, line moves up", "b\r\na", "a\r\nb"},
      {"empty input", "", ""},
      {"one line without end", "x", "x"},
      {"empty lines", "b\n\n\n", "\n\nb\n"},
      {"NUL and Ctrl-Z are ordinary bytes", std::string("a\x1A\na\0b\na\n", 9),
       std::string("a\na\0b\na\x1A\n", 9)},
  };
  TempDir dir;
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // In memory; then a run for every line or two, merged.
    for (const char* budget : {"", "1", "3"}) expectBothSort(dir, c.in, c.want, budget);
  }
}

// Every byte value in lines of random lengths, one of them a megabyte long,
// against GNU sort's case-folded order with its last-resort byte comparison.
TEST(SortTest, LargeInputMatchesGnuSortFolded) {
  std::mt19937 rng(7);
  std::string in;
  for (int i = 0; i < 30000; ++i) {
    int length = static_cast<int>(rng() % 90);
    for (int k = 0; k < length; ++k) {
      char c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : "aAbBzZ_ 09"[rng() % 10]);
      in += c == '\n' || c == '\r' ? '.' : c;
    }
    in += '\n';
    if (i == 1234) in += std::string(1 << 20, 'q') + "\n";
  }
  TempDir dir;
  std::string inPath = dir.write("in", in);
  Finished gnu = runProgram({"env", "LC_ALL=C", "sort", "-f", inPath}, dir.path());
  ASSERT_EQ(gnu.exitStatus, 0);
  ASSERT_EQ(gnu.out.size(), in.size());
  expectBothSort(dir, in, gnu.out);
  // Runs of 64 KiB, more than are merged at once; the long line is longer
  // than the budget.
  expectBothSort(dir, in, gnu.out, "65536");
}

TEST(SortTest, ReadsAPipe) {
  TempDir dir;
  std::string in;
  for (int i = 3 << 16; i > 0; --i) in += std::to_string(i % 1000) + "\r\n";  // over a megabyte
  std::string inPath = dir.write("in", in);
  // The shell receives the two paths as $0 and $1, so they need no quoting inside the script. A
  // pipeline's exit status is that of its last command, here sort.exe.
  Finished piped = runProgram({"sh", "-c", "cat \"$0\" | \"$1\"", inPath, helper("sort.exe")}, dir.path());
  ASSERT_EQ(piped.exitStatus, 0) << piped.err;
  Finished files = runProgram({helper("qsort.exe"), inPath, dir.file("out")}, dir.path());
  ASSERT_EQ(files.exitStatus, 0) << files.err;
  EXPECT_EQ(piped.out.size(), in.size());
  EXPECT_EQ(piped.out, dir.read("out"));
  // The numbers run down from 196608 modulo 1000, so "0" occurs 196 times and the sorted output
  // must open with it.
  EXPECT_EQ(piped.out.substr(0, 6), "0\r\n0\r\n");
}

TEST(SortTest, FailuresNameTheFile) {
  TempDir dir;
  std::string in = dir.write("hold_fil", "b\na\n");

  Finished missing = runProgram({helper("qsort.exe"), dir.file("absent"), dir.file("out")}, dir.path());
  EXPECT_NE(missing.exitStatus, 0);
  EXPECT_EQ(missing.err, "qsort.exe: " + dir.file("absent") + ": No such file or directory\n");
  // With an unreadable input, the output file must not even be created.
  EXPECT_FALSE(std::ifstream(dir.file("out")).good());

  std::string badOut = dir.file("no_dir/out");
  Finished unwritable = runProgram({helper("qsort.exe"), in, badOut}, dir.path());
  EXPECT_NE(unwritable.exitStatus, 0);
  EXPECT_EQ(unwritable.err, "qsort.exe: " + badOut + ": No such file or directory\n");

  // Opening /dev/full succeeds, but each write to it fails with ENOSPC, so this tests that a write
  // error reaches the exit status.
  Finished full = runProgram({helper("sort.exe")}, dir.path(), in, "/dev/full");
  EXPECT_NE(full.exitStatus, 0);
  EXPECT_EQ(full.err, "sort.exe: standard output: No space left on device\n");

  Finished usage = runProgram({helper("qsort.exe"), in}, dir.path());
  EXPECT_EQ(usage.exitStatus, 2);
  EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

}  // namespace
}  // namespace kel::testing
