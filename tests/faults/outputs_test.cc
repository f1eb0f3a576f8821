// Outputs that cannot be written: a missing or read-only directory, a full
// disk, a work file on a full device, and output settings that name an
// input by another path. Each ends the run with one line and leaves last
// night's documents and every input as they were, with no temporary or work
// file behind.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

void expectErrorEnd(const Outcome& o, const std::string& message) {
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err, "kel_lst: " + message + "\n");
}

TEST(Outputs, MissingOrReadOnlyDirectory) {
  struct Case {
    int setting;  // 4: the Directory Text File, 8: the bulletin
    bool readOnly;
    const char* message;
  };
  for (const Case& c : {
           Case{4, false, "kel_lst.cfg line 4 (Directory Text File): cannot create a temporary file in \"out\" for \"out/MLIST.TXT\": No such file or directory"},
           Case{8, false, "kel_lst.cfg line 8 (bulletin): cannot create a temporary file in \"out\" for \"out/BULLET1.TXT\": No such file or directory"},
           Case{4, true, "kel_lst.cfg line 4 (Directory Text File): cannot create a temporary file in \"out\" for \"out/MLIST.TXT\": Permission denied (the directory must be writable)"},
           // Found before the list's temporary is made.
           Case{8, true, "kel_lst.cfg line 8 (bulletin): cannot create a temporary file in \"out\" for \"out/BULLET1.TXT\": Permission denied (the directory must be writable)"},
       }) {
    SCOPED_TRACE(c.message);
    Board board;
    const std::string name = c.setting == 4 ? "out/MLIST.TXT" : "out/BULLET1.TXT";
    board.setSetting(c.setting, name);
    Launch how;
    if (c.readOnly) {
      fs::create_directory(board / "out");
      board.write(name, "last night's, in out/\r\n");
      how.unprivileged = true;
    }
    const Snapshot before = board.snapshot();
    if (c.readOnly) fs::permissions(board / "out", fs::perms::owner_read | fs::perms::owner_exec);
    Outcome o = board.run(how);
    expectErrorEnd(o, c.message);
    if (c.readOnly) fs::permissions(board / "out", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A file size limit stands in for a full disk: writes beyond it fail with
// EFBIG. Whichever file meets the limit first, the run ends and nothing of
// tonight's is left.
TEST(Outputs, DiskFullWhileWriting) {
  struct Case {
    rlim_t limit;
    const char* message;
    std::vector<std::string> args = {};
  };
  const std::vector<std::string> web = {"--html=files.html", "--json=files.json"};
  for (const Case& c : {
           // The journal's first line goes before any file is made.
           Case{0, "cannot write: \"kel_lst.journal\": File too large"},
           Case{100, "cannot write: \"kel_lst.journal\": File too large"},
           Case{1000, "cannot write: \"MLIST.TXT\": File too large"},
           Case{2000, "cannot write: \"MLIST.TXT\": File too large"},
           // The web page, a little longer than the list, meets it alone.
           Case{2450, "cannot write: \"files.html\": File too large", web},
       }) {
    SCOPED_TRACE(std::to_string(c.limit) + (c.args.empty() ? "" : " " + c.args[0]));
    Board board;
    board.write("files.html", "last night's page\n");
    const Snapshot before = board.snapshot();
    Launch how;
    how.fileSizeLimit = c.limit;
    how.args = c.args;
    Outcome o = board.run(how);
    expectErrorEnd(o, c.message);
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A database larger than the run holds in memory waits in a scratch file;
// a full disk there, or a failing read of it, ends the run with that one
// line. On a full disk the counts of lines left out would be of the part
// read so far, so they are not told.
TEST(Outputs, ScratchFileThatCannotBeWrittenOrReadBack) {
  std::string kel = "NOWHERE.ZIP       10  01-15-94  a file of no category";
  kel.resize(77, ' ');
  kel += "ZZZ\r\n";
  std::string line = "MANY.ZIP          10  01-15-94  one of many";
  line.resize(77, ' ');
  line += "UTL\r\n";
  for (int i = 0; i < 100001; ++i) kel += line;
  kel += "SHORT.ZIP\r\n";
  Launch diskFull;
  diskFull.fileSizeLimit = 65536;  // room for the journal's lines
  // The dynamic loader reads with pread too: a traced run finds the first
  // of the scratch file's, then that one is made to fail.
  testing::TempDir trace("trace");
  Launch traced;
  traced.wrapper = {"strace", "-qq", "-o", trace.path() + "/preads", "-e", "trace=pread64"};
  traced.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot work under ptrace
  {
    Board board;
    board.write("KEL.DAT", kel);
    ASSERT_TRUE(board.run(traced).exited(0));
  }
  const std::string preads = trace.read("preads");
  const size_t first = preads.find("\"MANY.ZIP");
  ASSERT_NE(first, std::string::npos) << preads;
  const auto n = std::count(preads.begin(), preads.begin() + first, '\n') + 1;
  Launch readFails = traced;
  readFails.wrapper = {"strace", "-qq", "-o", "/dev/null", "-e",
                       "inject=pread64:error=EIO:when=" + std::to_string(n)};
  // The read once done, its warnings come before the error.
  const std::string warned =
      "kel_lst: warning: 1 KEL line names an area code of no category: ZZZ (1)\n"
      "kel_lst: warning: 1 KEL line too short for an area code (columns 77-79) left out: it is "
      "record 100003 of \"KEL.DAT\"\n";
  struct Case {
    Launch how;
    std::string told, message;
  };
  for (const Case& c : {
           Case{diskFull, "",
                "cannot write a scratch file in the current directory: File too large"},
           Case{readFails, warned,
                "cannot read back the scratch file in the current directory: " +
                    std::string(std::strerror(EIO))},
       }) {
    SCOPED_TRACE(c.message);
    Board board;
    board.write("KEL.DAT", kel);
    const Snapshot before = board.snapshot();
    Outcome o = board.run(c.how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, c.told + "kel_lst: " + c.message + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A work file that is a link (here to a full device) is not written
// through: the run removes the link and makes its own file.
TEST(Outputs, AWorkFileThatIsALinkToAFullDevice) {
  Board board;
  fs::create_symlink("/dev/full", board / "hold_fil");
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

// A directory where a work file should be: hold_fil cannot be created,
// new_fil cannot be cleared before the sort (one category at a time, in
// the board's directory); anything where a work directory should be made
// stops the run, and is left as it was.
TEST(Outputs, AWorkFileThatIsADirectory) {
  struct Case {
    const char* jobs;
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"1", "hold_fil", ": \"hold_fil\": Is a directory\n"},
                        Case{"1", "new_fil", ": \"new_fil\": Is a directory\n"},
                        Case{"2", "kel_lst.work.2", "cannot create: \"kel_lst.work.2\": File exists\n"}}) {
    SCOPED_TRACE(c.name);
    Board board;
    fs::create_directory(board / c.name);
    board.write(std::string(c.name) + "/keep", "not the run's\n");
    const Snapshot before = board.snapshot();
    Launch how;
    how.args = {"-j", c.jobs};
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // What the run found is left; what it made is gone.
    Snapshot after = board.snapshot();
    EXPECT_EQ(after, before);
  }
}

TEST(Outputs, AnOutputThatNamesAnInputByAnotherPath) {
  struct Case {
    int setting;
    const char* value;
    const char* message;
  };
  for (const Case& c : {
           Case{4, "./KEL.DAT", "refusing to overwrite: \"KEL.DAT\": the Directory Text File is the KEL file"},
           Case{4, "cats-link", "refusing to overwrite: \"CATS.DAT\": the Directory Text File is the Category File"},
           Case{8, "sub/../kel_lst.cfg", "refusing to overwrite: \"kel_lst.cfg\": the bulletin is kel_lst.cfg"},
           Case{8, "./sub/ad-link", "refusing to overwrite: \"AD.TXT\": the bulletin is the BBS ad"},
           Case{4, "./KEL2.DAT", "refusing to overwrite: \"KEL2.DAT\": the Directory Text File is a continuation file of the KEL file"},
           // The archive, written through a link as the documents are.
           Case{5, "KELZ", "refusing to overwrite: \"KEL.DAT\": the archive is the KEL file"},
           Case{4, "MLIST.ZIP", "refusing to overwrite: \"MLIST.ZIP\": the archive is the Directory Text File"},
       }) {
    SCOPED_TRACE(c.value);
    Board board;
    fs::create_symlink("CATS.DAT", board / "cats-link");
    fs::create_symlink("KEL.DAT", board / "KELZ.ZIP");
    fs::create_directory(board / "sub");
    fs::create_symlink("../AD.TXT", board / "sub" / "ad-link");
    board.setSetting(c.setting, c.value);
    const Snapshot before = board.snapshot();
    Outcome o = board.run();
    expectErrorEnd(o, c.message);
    EXPECT_EQ(board.snapshot(), before);
  }
}

// An output made under a name the DOS names' lookup would find for an input
// (in another letter case, or in its 8.3 form) would hide that input the
// next night: it is refused as the input itself is.
TEST(Outputs, AnOutputThatWouldHideAnInput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // empty: the run completes
  };
  for (const Case& c : {
           Case{"the board's KEL_LST.CFG", {"--utf8=kel_lst.cfg"},
                "refusing to overwrite: \"KEL_LST.CFG\": the UTF-8 copy is kel_lst.cfg"},
           Case{"kel_lst.cfg in upper case", {"--utf8=KEL_LST.CFG"},
                "refusing to overwrite: \"kel_lst.cfg\": the UTF-8 copy is kel_lst.cfg"},
           Case{"the Category File", {"--new-since=1994-01-01", "--new-list=cats.dat"},
                "refusing to overwrite: \"CATS.DAT\": the new-files list is the Category File"},
           Case{"a work file", {"--utf8=HOLD_FIL"},
                "refusing to overwrite: \"hold_fil\": the UTF-8 copy is the work file hold_fil"},
           Case{"a continuation file by its 8.3 form", {"--utf8=kel2.data"},
                "refusing to overwrite: \"KEL2.DAT\": the UTF-8 copy is a continuation file of the "
                "KEL file"},
           Case{"the bulletin", {"--utf8=bullet1.txt"},
                "refusing to overwrite: \"BULLET1.TXT\": the UTF-8 copy is the bulletin"},
           // The run's own names: the document would be removed as the
           // run's at its end, or keep the next night from making them.
           Case{"the journal", {"--utf8=kel_lst.journal"},
                "refusing to overwrite: \"kel_lst.journal\": the UTF-8 copy is the run's journal"},
           Case{"the lock file", {"--json=./kel_lst.lock"},
                "refusing to overwrite: \"./kel_lst.lock\": the JSON list is the board's lock file"},
           Case{"a work directory", {"-j", "4", "--utf8=kel_lst.work.3"},
                "refusing to overwrite: \"kel_lst.work.3\": the UTF-8 copy is a work directory of the "
                "category passes"},
           Case{"the list's kept copy", {"--html=MLIST.TXT.kel-old"},
                "refusing to overwrite: \"MLIST.TXT.kel-old\": the web page is a name the run gives its "
                "own files (.kel-tmp, .kel-old)"},
           Case{"the list's temporary", {"--utf8=sub/../MLIST.TXT.kel-tmp"},
                "refusing to overwrite: \"sub/../MLIST.TXT.kel-tmp\": the UTF-8 copy is a name the run "
                "gives its own files (.kel-tmp, .kel-old)"},
           Case{"another directory", {"--utf8=sub/kel_lst.cfg"}, ""},
           Case{"a work directory's name elsewhere", {"--utf8=sub/kel_lst.work.1"}, ""},
       }) {
    SCOPED_TRACE(c.name);
    Board board;
    fs::create_directory(board / "sub");
    if (std::string(c.name) == "the board's KEL_LST.CFG") fs::rename(board / "kel_lst.cfg", board / "KEL_LST.CFG");
    const Snapshot before = board.snapshot();
    Launch how;
    how.args = c.args;
    Outcome o = board.run(how);
    if (*c.message == '\0') {
      EXPECT_TRUE(o.exited(0)) << o.describe();
      EXPECT_EQ(o.err, "");
      continue;
    }
    expectErrorEnd(o, c.message);
    EXPECT_EQ(board.snapshot(), before);
  }
}

}  // namespace
}  // namespace kel::faults
