// Names as DOS finds them, on a board whose directory is drive C:. Each
// row a run: what the settings, the database or the command line name, the
// file the run then reads or writes, and nothing outside the board.
#include <gtest/gtest.h>

#include <functional>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

// The first KEL line's continuation name.
void chainTo(const Board& board, const std::string& name) {
  std::string kel = board.read("KEL.DAT");
  std::string first = "FILES.BBS        4870  01-15-94  Board file list (" + name + ")";
  first.resize(77, ' ');
  kel.replace(0, kel.find("\r\n"), first + "UTL");
  board.write("KEL.DAT", kel);
}

// What the directory holding the board holds but for the board.
Snapshot outsideOfBoard(const fs::path& dir) {
  Snapshot s = snapshotOf(dir);
  std::erase_if(s, [](const auto& entry) { return entry.first.rfind("board", 0) == 0; });
  return s;
}

TEST(DosNames, FoundAsDosFindsThem) {
  Board plain;
  ASSERT_TRUE(plain.run().exited(0));
  const std::string list = withoutStamp(plain.read("MLIST.TXT"));
  struct Case {
    const char* what;
    std::function<void(const Board&)> arrange;
    std::vector<std::string> args;  // after --drive C:=<board>
    const char* listFile;           // where tonight's list is
    std::vector<std::string> absent;  // names the board must not hold
  };
  const Case cases[] = {
      {"trailing dots dropped, of a directory too",
       [](const Board& b) {
         fs::create_directory(b / "SUB");
         b.setSetting(2, "C:\\SUB.\\..\\CATS.DAT.");
         b.setSetting(3, "C:\\KEL.DAT.");
       },
       {}, "MLIST.TXT", {"CATS.DAT.", "KEL.DAT."}},
      {"a name longer than 8.3 found by its 8.3 form",
       [](const Board& b) {
         fs::rename(b / "MLIST.TXT", b / "masterli.txt");
         b.setSetting(4, "C:\\MASTERLIST.TXT");
       },
       {}, "masterli.txt", {"MASTERLIST.TXT"}},
      {"a new file made under the name as written",
       [](const Board& b) { b.setSetting(4, "C:\\MASTERLIST.TXT"); }, {}, "MASTERLIST.TXT",
       {"masterli.txt"}},
      {"a continuation name climbs no higher than the drive's top",
       [](const Board& b) { chainTo(b, "..\\KEL2.DAT"); }, {}, "MLIST.TXT", {}},
      {"the same on the drive",
       [](const Board& b) { chainTo(b, "C:\\..\\KEL2.DAT"); }, {}, "MLIST.TXT", {}},
      {"--utf8 on a mapped drive resolved as a setting",
       [](const Board& b) { b.write("files.txt", "last night's copy\n"); },
       {"--utf8=C:\\FILES.TXT"}, "MLIST.TXT", {"C:\\FILES.TXT", "FILES.TXT"}},
      {"--new-list on a mapped drive resolved as a setting", [](const Board&) {},
       {"--new-list=c:\\NEW.TXT", "--new-since=1990-01-01"}, "MLIST.TXT", {"c:\\NEW.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    // Outside the board, where a name that climbed would land.
    const fs::path outside = board.dir().parent_path();
    writeFile(outside / "KEL2.DAT",
              "OUTSIDE.ZIP       10  01-15-94  not the board's                             UTL\r\n");
    c.arrange(board);
    const Snapshot outsideBefore = outsideOfBoard(outside);
    Launch how;
    how.args = {"--drive", "C:=" + board.dir().string()};
    how.args.insert(how.args.end(), c.args.begin(), c.args.end());
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(o.err, "");
    const std::string tonight = withoutStamp(board.read(c.listFile));
    if (std::string(c.what).find("continuation") != std::string::npos ||
        std::string(c.what).find("on the drive") != std::string::npos) {
      // The first line names the chain otherwise; the board's KEL2.DAT was read.
      EXPECT_NE(tonight.find("QMODEM.ZIP"), std::string::npos);
    } else {
      EXPECT_TRUE(tonight == list) << c.listFile;
    }
    const Snapshot after = board.snapshot();
    for (const std::string& name : c.absent) EXPECT_EQ(after.count(name), 0u) << name;
    if (c.args.size() == 1) {
      EXPECT_NE(board.read("files.txt"), "last night's copy\n");
    }
    if (c.args.size() == 2) {
      EXPECT_EQ(after.count("NEW.TXT"), 1u);
    }
    // Nothing outside the board: the KEL2.DAT beside it unread, and
    // nothing else there touched.
    EXPECT_EQ(board.read(c.listFile).find("OUTSIDE.ZIP"), std::string::npos);
    EXPECT_EQ(outsideOfBoard(outside), outsideBefore);
  }
}

// A command-line name that can only be meant for DOS, on a drive not
// mapped, ends the run as such a setting does: no file of that name here.
TEST(DosNames, ACommandLineNameOnADriveNotMapped) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  for (const Case& c : {
           Case{{"--utf8=C:\\BBS\\FILES.TXT"},
                "--utf8: \"C:\\BBS\\FILES.TXT\": drive C: is not mapped (give --drive C:=DIR)"},
           Case{{"--drive", "C:=.", "--html=d:\\WEB.HTM"},
                "--html: \"d:\\WEB.HTM\": drive D: is not mapped (give --drive D:=DIR)"},
       }) {
    SCOPED_TRACE(c.args.back());
    Board board;
    ASSERT_TRUE(board.run().exited(0));
    const Snapshot before = board.snapshot();
    Launch how;
    how.args = c.args;
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: " + std::string(c.message) + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

}  // namespace
}  // namespace kel::faults
