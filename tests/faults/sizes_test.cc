// Sizes far beyond a board's usual: a KEL line of megabytes, a Category
// File of 100,000 lines, a chain of 1,000 continuation files, a chain that
// loops through a symbolic link, byte totals above 2^31 and 10^13. The run
// must end, count right, and keep its memory to what a small board needs.
#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

std::string kelLine(const std::string& name, long size, const std::string& desc,
                    const std::string& code) {
  std::string line = name;
  line.resize(13, ' ');
  std::string s = std::to_string(size);
  line += std::string(8 - s.size(), ' ') + s + "  01-15-94  " + desc;
  line.resize(77, ' ');
  return line + code + "\r\n";
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// Peak memory of the program on the unchanged small board.
long baselineRssKb() {
  Board board;
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  return o.maxRssKb;
}

// Far below what holding the big input would take.
constexpr long kHeadroomKb = 8 * 1024;

TEST(Sizes, AKelLineOfManyMegabytes) {
  const long baseline = baselineRssKb();
  Board board;
  // 32 MB without a line end: read in pieces of 84, each a record whose
  // area code ("xxx") no category has.
  board.write("KEL.DAT", kelLine("FIRST.ZIP", 10, "first", "UTL") + std::string(32 << 20, 'x') +
                             "\r\n" + kelLine("LAST.ZIP", 20, "last", "UTL"));
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_LT(o.maxRssKb, baseline + kHeadroomKb);
  const std::string bulletin = board.read("BULLET1.TXT");
  EXPECT_TRUE(contains(bulletin, "Disk and file utilities                        2             30"))
      << bulletin;
}

TEST(Sizes, ACategoryFileOf100000Lines) {
  const long baseline = baselineRssKb();
  Board board;
  // Every hundredth line a category (a pass each, with its sorter); the
  // others empty lines, which the run passes over.
  std::string cats;
  for (int i = 0; i < 100000; ++i) {
    cats += i % 100 == 0 ? "\"D" + std::to_string(i) + "\",\"UTL\",\"Utilities " + std::to_string(i) +
                               "\"\r\n"
                         : "\r\n";
  }
  board.write("CATS.DAT", cats);
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  // The board's two communications files are in none of these categories.
  EXPECT_EQ(o.err, "kel_lst: warning: 2 KEL lines name an area code of no category: COM (2)\n");
  EXPECT_LT(o.maxRssKb, baseline + kHeadroomKb);
  const std::string bulletin = board.read("BULLET1.TXT");
  size_t lines = 0;
  for (size_t at = 0; (at = bulletin.find("Utilities ", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 1000u);
  // 1,000 categories of the same three files.
  EXPECT_TRUE(contains(bulletin, "Total Files/Bytes in this BBS              3,000    268,888,000"))
      << bulletin.substr(bulletin.size() - 200);
}

TEST(Sizes, AChainOf1000ContinuationFiles) {
  Board board;
  board.write("KEL.DAT", kelLine("K0.ZIP", 1, "(K1.DAT)", "UTL"));
  for (int i = 1; i <= 1000; ++i) {
    const std::string next = i < 1000 ? "(K" + std::to_string(i + 1) + ".DAT)" : "end";
    board.write("K" + std::to_string(i) + ".DAT", kelLine("K" + std::to_string(i) + ".ZIP", 1, next, "UTL"));
  }
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  const std::string bulletin = board.read("BULLET1.TXT");
  EXPECT_TRUE(contains(bulletin, "Disk and file utilities                    1,001          1,001"))
      << bulletin;
  EXPECT_TRUE(contains(board.read("MLIST.TXT"), "K1000.ZIP"));
}

TEST(Sizes, AChainThatLoopsThroughASymbolicLink) {
  Board board;
  // KEL.DAT -> KEL2.DAT -> LOOP, a link back to KEL.DAT.
  board.write("KEL2.DAT", kelLine("QMODEM.ZIP", 412001, "(LOOP)", "COM"));
  fs::create_symlink("KEL.DAT", board / "LOOP");
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err,
            "kel_lst: warning: continuation file \"LOOP\" was already read in this pass; the "
            "chain ends there\n");
  const std::string bulletin = board.read("BULLET1.TXT");
  EXPECT_TRUE(contains(bulletin, "Communications programs                        2      1,010,121"))
      << bulletin;
}

// Every record the largest size its 8 columns hold.
TEST(Sizes, ByteTotalsBeyond32And40Bits) {
  struct Case {
    int records;
    const char* bytes;  // the total as the documents must show it
  };
  for (const Case& c : {Case{22, "2,199,999,978"}, Case{100001, "10,000,099,899,999"}}) {
    SCOPED_TRACE(c.bytes);
    Board board;
    std::string kel;
    for (int i = 0; i < c.records; ++i) kel += kelLine("F" + std::to_string(i) + ".ZIP", 99999999, "big", "UTL");
    board.write("KEL.DAT", kel);
    Outcome o = board.run();
    ASSERT_TRUE(o.exited(0)) << o.describe();
    const std::string bulletin = board.read("BULLET1.TXT");
    const std::string list = board.read("MLIST.TXT");
    // Whole in the bulletin's category and totals lines, and in both boxes.
    EXPECT_TRUE(contains(bulletin, std::string("  ") + c.bytes + "\r\n   COMM")) << bulletin;
    EXPECT_TRUE(contains(bulletin, std::string("  ") + c.bytes + "\r\n")) << bulletin;
    size_t boxes = 0;
    for (size_t at = 0; (at = list.find(std::string("Number of Bytes   ") + c.bytes, at)) != std::string::npos; ++at)
      ++boxes;
    EXPECT_EQ(boxes, 2u) << "the category box and the totals box";
  }
}

}  // namespace
}  // namespace kel::faults
