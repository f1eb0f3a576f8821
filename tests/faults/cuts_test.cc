// What the documents cut as they always did, told: a BBS name too long for
// the header box, a BBS ad line wider than its rows, a description cut at a
// comma; and a compression letter in upper case, which selects no archiver.
// Each is one warning for the run, named by file and line; --check reports
// it, and --strict fails the run on it, leaving last night's documents.
#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

TEST(Cuts, EachIsOneWarningThatCheckReportsAndStrictFailsOn) {
  struct Case {
    const char* name;
    std::function<void(const Board&)> change;
    std::string warning;
  };
  const Case cases[] = {
      {"a BBS name of 80 characters",
       [](const Board& b) { b.setSetting(1, std::string(80, 'N')); },
       "kel_lst.cfg line 1 (BBS name): 80 characters, more than the 73 the list's header box "
       "holds: the name is left out of the box"},
      // Its blanks at the end take room in the box too.
      {"a BBS name of 70 characters and 4 blanks",
       [](const Board& b) { b.setSetting(1, std::string(70, 'N') + "    "); },
       "kel_lst.cfg line 1 (BBS name): 74 characters, more than the 73 the list's header box "
       "holds: the name is left out of the box"},
      {"ad lines of 81 and 95 characters",
       [](const Board& b) {
         b.write("AD.TXT", "Call us!\r\n" + std::string(81, 'a') + "\r\n" + std::string(95, 'b') +
                               "\r\n");
       },
       "2 BBS ad lines wider than 80 columns lose their 81st character: the first is line 2 of "
       "\"AD.TXT\""},
      {"two descriptions cut at a comma",
       [](const Board& b) {
         b.write("CATS.DAT",
                 "\"UTIL\",\"UTL\",\"Disk and file utilities\"\r\n"
                 "\"COMM\",\"COM\",\"Modems, terminals\"\r\n"
                 "\"MORE\",\"MOR\",\"One, two, three\"\r\n");
       },
       "2 Category File descriptions cut at a comma: the first is line 2 of \"CATS.DAT\", listed "
       "as \"terminals\""},
      {"an upper-case compression letter", [](const Board& b) { b.setSetting(6, "Z"); },
       "kel_lst.cfg line 6 (compression type): \"Z\" selects no archiver; the letters are z, a, l "
       "and p in lower case"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = "kel_lst: warning: " + c.warning + "\n";
    {
      // A plain run: the documents as ever, the cut told.
      Board board;
      c.change(board);
      Outcome o = board.run();
      EXPECT_TRUE(o.exited(0)) << o.describe();
      EXPECT_EQ(o.err, said);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
    {
      Board board;
      c.change(board);
      const Snapshot before = board.snapshot();
      const Snapshot outside = snapshotOf(board.dir().parent_path());
      Launch how;
      how.args = {"--check"};
      Outcome o = board.run(how);
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(o.err, "");
      EXPECT_NE(o.out.find("Warnings: 1\n" + said + "Result: a run would complete, with warnings\n"),
                std::string::npos)
          << o.out;
      how.args = {"--strict"};
      o = board.run(how);
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(o.err, said + "kel_lst: failed by --strict on 1 warning; last night's documents stay\n");
      EXPECT_EQ(board.snapshot(), before);
      EXPECT_EQ(snapshotOf(board.dir().parent_path()), outside);
    }
  }
}

}  // namespace
}  // namespace kel::faults
