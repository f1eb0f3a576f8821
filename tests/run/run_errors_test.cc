// Runs that must end in error, and leave the board and last night's
// documents exactly as they were.
#include <gtest/gtest.h>

#include "console/status_screen.h"
#include "platform/clock.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "screen/screen.h"

namespace kel::testing {
namespace {

const char kKel[] =
    "PKZ204G.EXE    202574  05-09-94  PKZIP 2.04g (MORE.DAT)                      ARC\r\n"
    "TELIX322.ZIP   598120  05-09-94  Telix 3.22 terminal                         COM\r\n";

class RunErrors : public ::testing::Test {
 protected:
  RunErrors() : dir_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

  // A board with an ad, and last night's documents in place.
  void makeBoard(const std::string& list = "MLIST.TXT", const std::string& bulletin = "BULLET1.TXT",
                 const std::string& kel = "KEL.DAT") {
    writeFile("kel_lst.cfg", "Test BBS\r\nCATS.DAT\r\n" + kel + "\r\n" + list +
                                 "\r\nMLIST\r\nx\r\nn\r\n" + bulletin + "\r\nAD.TXT\r\n");
    writeFile("CATS.DAT", "\"ARCHIVE\",\"ARC\",\"Archivers\"\r\n\"COMM\",\"COM\",\"Comms\"\r\n");
    writeFile("KEL.DAT", kKel);
    // The chain goes on to a file that does not exist yet.
    writeFile("MORE.DAT", "ARJ241A.EXE    225911  05-09-94  ARJ (LAST.DAT)                              ARC\r\n");
    writeFile("AD.TXT", "Call us!\r\n");
    // Written under these fixed names even when the configuration names other documents, so a
    // refused run is also checked against them.
    writeFile("MLIST.TXT", "last night's list\r\n");
    writeFile("BULLET1.TXT", "last night's bulletin\r\n");
    // Taken last, so it also covers whatever the test created before the call, such as a symlink
    // or a `hold_fil`.
    before_ = snapshot();
  }

  std::vector<std::pair<std::string, std::string>> snapshot() {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : listDir(".")) {
      // A directory such as `sub` has no content to read, so a fixed text stands for it. A symlink
      // to a regular file counts as regular and is compared by its target's content.
      files.emplace_back(name, fs::is_regular_file(name) ? readFile(name) : "(not a file)");
    }
    return files;
  }

  int run() {
    FixedClock clock({1992, 12, 21}, {21, 5});
    screen::Screen screen;
    StatusScreen status(screen, nullptr);
    RunEnvironment env{clock, commands_, status, nullptr};
    const RunOptions options;
    // `report_` outlives the call, so a test that runs more than once assigns a new `RunReport` in
    // between.
    return runKelList(options, env, &report_);
  }

  // Exit status 1, the error, and every file as it was.
  void expectErrorEnd(const std::string& error) {
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report_.error, error);
    // Catches a leftover temporary or work file as well as a changed document, since an extra name
    // makes the lists differ.
    EXPECT_EQ(snapshot(), before_);
  }

  ScratchDir dir_;
  RecordingInterpreter commands_;
  RunReport report_;
  std::vector<std::pair<std::string, std::string>> before_;
};

TEST_F(RunErrors, ADocumentMayNotBeAnInputAWorkFileOrTheOtherDocument) {
  struct Case {
    const char* list;
    const char* bulletin;
    const char* error;
  };
  // The expected message shows the resolved name, not the configured one: `./CATS.DAT` is reported
  // as `CATS.DAT`, and `link.txt` as its target `KEL.DAT`. LAST.DAT is refused although nothing
  // creates it, because the record in MORE.DAT names it.
  const std::vector<Case> table = {
      {"KEL.DAT", "BULLET1.TXT", "refusing to overwrite: \"KEL.DAT\": the Directory Text File is the KEL file"},
      {"./CATS.DAT", "BULLET1.TXT", "refusing to overwrite: \"CATS.DAT\": the Directory Text File is the Category File"},
      {"MLIST.TXT", "kel_lst.cfg", "refusing to overwrite: \"kel_lst.cfg\": the bulletin is kel_lst.cfg"},
      {"MLIST.TXT", "AD.TXT", "refusing to overwrite: \"AD.TXT\": the bulletin is the BBS ad"},
      {"MORE.DAT", "BULLET1.TXT", "refusing to overwrite: \"MORE.DAT\": the Directory Text File is a continuation file of the KEL file"},
      {"MLIST.TXT", "LAST.DAT", "refusing to overwrite: \"LAST.DAT\": the bulletin is a continuation file of the KEL file"},
      {"link.txt", "BULLET1.TXT", "refusing to overwrite: \"KEL.DAT\": the Directory Text File is the KEL file"},
      // Not there yet: the same path decides.
      {"hold_fil", "BULLET1.TXT", "refusing to overwrite: \"hold_fil\": the Directory Text File is the work file hold_fil"},
      {"MLIST.TXT", "sub/../new_fil", "refusing to overwrite: \"new_fil\": the bulletin is the work file new_fil"},
      {"NEW.TXT", "./NEW.TXT", "refusing to overwrite: \"NEW.TXT\": the bulletin is the Directory Text File"},
      {"MLIST.TXT", "MLIST.TXT", "refusing to overwrite: \"MLIST.TXT\": the bulletin is the Directory Text File"},
  };
  // `sub/../new_fil` passes through this directory, which has to exist for the file system to
  // follow the path.
  fs::create_directory("sub");
  for (const Case& c : table) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.bulletin);
    // `create_symlink` fails if the name exists, so the link from the previous case goes first.
    fs::remove("link.txt");
    fs::create_symlink("KEL.DAT", "link.txt");
    makeBoard(c.list, c.bulletin);
    report_ = RunReport();
    expectErrorEnd(c.error);
    // No command was issued, so the refusal came before the first sort. The recorder is not
    // cleared between cases, so this holds for all cases so far.
    EXPECT_TRUE(commands_.commands.empty());
  }
}

TEST_F(RunErrors, AnInputThatIsAWorkFileIsNeverOverwritten) {
  // Must precede `makeBoard`, so that the snapshot holds the content that has to survive.
  writeFile("hold_fil", kKel);
  makeBoard("MLIST.TXT", "BULLET1.TXT", "hold_fil");
  expectErrorEnd(
      "refusing to overwrite: \"hold_fil\": the KEL file is the work file hold_fil, which every "
      "category pass rewrites");
}

TEST_F(RunErrors, MissingInputs) {
  makeBoard("MLIST.TXT", "BULLET1.TXT", "NOKEL.DAT");
  expectErrorEnd("cannot open: \"NOKEL.DAT\": No such file or directory");

  fs::remove("kel_lst.cfg");
  // Removing the configuration made the earlier snapshot out of date.
  before_ = snapshot();
  report_ = RunReport();
  expectErrorEnd("kel_lst.cfg not found in \"" + fs::current_path().string() +
                 "\": run kel_lst in a terminal to answer the set-up questions");
}

TEST_F(RunErrors, AnOutputDirectoryThatCannotBeWritten) {
  // A regular file used as a parent directory gives "Not a directory", while the missing `nodir`
  // gives "No such file or directory".
  writeFile("plain", "a file, not a directory\r\n");
  makeBoard("nodir/MLIST.TXT");
  expectErrorEnd("kel_lst.cfg line 4 (Directory Text File): cannot create a temporary file in \"nodir\" for \"nodir/MLIST.TXT\": No such file or directory");
  // The list gets its good name back, leaving the bulletin as the one path that fails.
  makeBoard("MLIST.TXT", "plain/BULLET1.TXT");
  report_ = RunReport();
  expectErrorEnd("kel_lst.cfg line 8 (bulletin): cannot create a temporary file in \"plain\" for \"plain/BULLET1.TXT\": Not a directory");
}

TEST_F(RunErrors, AFailingSorterEndsTheRun) {
  makeBoard();
  // Matched against the whole command line, redirections included.
  commands_.failing = {"sort.exe <hold_fil >new_fil"};
  expectErrorEnd("sort failed: \"sort.exe <hold_fil >new_fil\" exited with status 1");
}

TEST_F(RunErrors, ASorterThatWritesNothingIsNotTakenForTheLastCategorysOutput) {
  makeBoard();
  commands_.sortsToDo = 1;  // the second category's sort leaves no new_fil
  expectErrorEnd("sort failed: \"new_fil\": \"sort.exe <hold_fil >new_fil\" wrote no file");
  // CATS.DAT has two categories, so two sorts were started: the first succeeded and the second
  // ended the run.
  EXPECT_EQ(commands_.commands.size(), 2u);
}

}  // namespace
}  // namespace kel::testing
