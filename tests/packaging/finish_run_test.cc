#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/status_screen.h"
#include "packaging/finish_run.h"
#include "platform/file_ops.h"
#include "screen/screen.h"
#include "support/archive_bytes.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;

enum class Archiver { Succeeds, Fails, NotSelected };

// Stands in for the command interpreter: "archives" by copying the list.
class FakeArchiver : public CommandInterpreter {
 public:
  explicit FakeArchiver(Archiver mode) : mode_(mode) {}
  CommandResult run(const std::string& command) override {
    commands.push_back(command);
    listAtArchiveTime = fs::exists("MLIST.TXT") ? readFile("MLIST.TXT") : "(missing)";
    CommandResult r;
    r.started = true;
    if (mode_ == Archiver::Fails) {
      // Half an archive, written in place over last night's when there is one.
      std::ofstream("MLIST.ZIP", std::ios::app) << "half";
      r.exitStatus = 3;
    } else {
      writeFile("MLIST.ZIP", testing::zipArchive({{"MLIST.TXT", listAtArchiveTime}}));
      r.exitStatus = 0;
    }
    return r;
  }
  std::vector<std::string> commands;
  std::string listAtArchiveTime;

 private:
  Archiver mode_;
};

// Each test works in a fresh directory: the work files live in the current one.
class FinishRunTest : public ::testing::Test {
 protected:

  // A run's state at its end: both documents written to temporaries, the
  // previous night's documents still in place, the work files on disk.
  void prepare(EndOfRun& end, const char* letter, bool deleteRequested) {
    writeFile("MLIST.TXT", "last night's list\r\n");
    writeFile("BULLET1.TXT", "last night's bulletin\r\n");
    writeFile("hold_fil", "hold\r\n");
    writeFile("new_fil", "new\r\n");
    end.compressionLetter = letter;
    end.compressedFileCopy = "MLIST ";
    end.directoryTextCopy = "MLIST.TXT ";
    end.deleteRequested = deleteRequested;
    end.archive = "MLIST.ZIP";
    end.workFiles = {"hold_fil", "new_fil"};
    end.journal = &journal_;
    open(end.list, "MLIST.TXT", "tonight's list\n");
    open(end.bulletin, "BULLET1.TXT", "tonight's bulletin\n");
  }
  void open(PendingDocument& doc, const std::string& target, const char* text) {
    doc.target = target;
    std::string err;
    ASSERT_TRUE(doc.file.begin(target, {&journal_, ""}, &err)) << err;
    doc.writer.borrow(doc.file.fd());
    doc.writer.write(text);
  }
  static std::vector<std::string> files() { return testing::listDir("."); }

  testing::ScratchDir dir_{"finish"};
  Journal journal_;
  screen::Screen screen_;
  StatusScreen status_{screen_, nullptr};
};

// The end of the run's error and warnings.
struct Report {
  std::string error;
  Warnings warnings;
  bool finish(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands) {
    return finishRun(end, status, commands, &error, warnings);
  }
};

// The archiver is the last step that can fail: until it has succeeded
// last night's documents and archive are kept, and should it fail all go
// back as they were, whatever the delete answer.
TEST_F(FinishRunTest, DeleteAnswerAgainstArchiverOutcome) {
  struct Case {
    bool deleteRequested;
    Archiver archiver;
    bool completes;
    std::vector<std::string> files;  // what the directory holds afterwards
    const char* error;               // start of the error, or ""
    const char* warning;             // start of the one warning, or ""
  };
  const std::vector<std::string> kept = {"BULLET1.TXT", "MLIST.TXT"};
  const std::vector<std::string> archived = {"BULLET1.TXT", "MLIST.TXT", "MLIST.ZIP"};
  const Case cases[] = {
      {true, Archiver::Succeeds, true, {"BULLET1.TXT", "MLIST.ZIP"}, "", ""},
      {true, Archiver::Fails, false, kept,
       "archiver failed: \"pkzip MLIST  MLIST.TXT \" exited with status 3", ""},
      {true, Archiver::NotSelected, true, kept, "", "Directory Text File kept: \"MLIST.TXT\": "},
      {false, Archiver::Succeeds, true, archived, "", ""},
      {false, Archiver::Fails, false, kept, "archiver failed: ", ""},
      {false, Archiver::NotSelected, true, kept, "", ""},
  };
  for (bool archiveLastNight : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "delete " << c.deleteRequested << ", archiver "
                                        << static_cast<int>(c.archiver) << ", archive last night "
                                        << archiveLastNight);
      for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      EndOfRun end;
      prepare(end, c.archiver == Archiver::NotSelected ? "Z" : "z", c.deleteRequested);
      std::vector<std::string> expected = c.files;
      if (archiveLastNight) {
        writeFile("MLIST.ZIP", "last night's archive");
        if (!c.completes || c.archiver == Archiver::NotSelected) expected.push_back("MLIST.ZIP");
      }
      FakeArchiver archiver(c.archiver);
      Report report;

      EXPECT_EQ(report.finish(end, status_, archiver), c.completes);

      EXPECT_EQ(files(), expected);
      EXPECT_EQ(report.error.rfind(c.error, 0), 0u) << report.error;
      EXPECT_EQ(report.error.empty(), *c.error == '\0') << report.error;
      if (*c.warning) {
        ASSERT_EQ(report.warnings.size(), 1u);
        EXPECT_EQ(report.warnings[0].text.rfind(c.warning, 0), 0u) << report.warnings[0].text;
      } else {
        EXPECT_TRUE(report.warnings.empty()) << report.warnings[0].text;
      }
      if (c.archiver == Archiver::NotSelected) {
        EXPECT_TRUE(archiver.commands.empty());
      } else {
        ASSERT_EQ(archiver.commands.size(), 1u);
        EXPECT_EQ(archiver.commands[0], "pkzip MLIST  MLIST.TXT ");
        // The archiver reads the complete new list, already in place.
        EXPECT_EQ(archiver.listAtArchiveTime, "tonight's list\r\n");
      }
      const std::string night = c.completes ? "tonight's" : "last night's";
      if (fs::exists("MLIST.TXT")) {
        EXPECT_EQ(readFile("MLIST.TXT"), night + " list\r\n");
      }
      EXPECT_EQ(readFile("BULLET1.TXT"), night + " bulletin\r\n");
      if (archiveLastNight && !c.completes) {
        EXPECT_EQ(readFile("MLIST.ZIP"), "last night's archive");
      }
    }
  }
}

TEST_F(FinishRunTest, LeavesTheScreenBlankWithAVisibleCursorAtTheArchiverRow) {
  status_.open();
  status_.beginRun();
  EndOfRun end;
  prepare(end, "x", false);
  FakeArchiver archiver(Archiver::NotSelected);
  Report report;
  ASSERT_TRUE(report.finish(end, status_, archiver));
  for (int r = 0; r < screen::kRows; ++r) {
    for (int c = 0; c < screen::kCols; ++c) {
      ASSERT_EQ(screen_.cell(r, c), (screen::Cell{' ', 0x1F})) << r << "," << c;
    }
  }
  EXPECT_FALSE(screen_.cursor().hidden());
  EXPECT_EQ(screen_.cursor().startLine, 6);
  EXPECT_EQ(screen_.cursor().endLine, 7);
  EXPECT_EQ(screen_.cursor().row, 18);
  EXPECT_EQ(screen_.cursor().col, 0);
}

TEST_F(FinishRunTest, ADocumentThatCannotBePutInPlaceEndsTheRunAndLeavesNothingBehind) {
  EndOfRun end;
  prepare(end, "z", true);
  fs::remove("MLIST.TXT");
  fs::create_directory("MLIST.TXT");  // rename onto a directory fails
  writeFile("MLIST.TXT/keep", "x");
  FakeArchiver archiver(Archiver::Succeeds);
  Report report;
  EXPECT_FALSE(report.finish(end, status_, archiver));
  EXPECT_EQ(report.error.rfind("cannot replace: \"MLIST.TXT\": ", 0), 0u) << report.error;
  EXPECT_TRUE(archiver.commands.empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"BULLET1.TXT", "MLIST.TXT"}));
  EXPECT_EQ(readFile("BULLET1.TXT"), "last night's bulletin\r\n");
}

// Both documents go into place together: when the bulletin cannot, the
// list already renamed goes back to last night's, or away when there was
// none.
TEST_F(FinishRunTest, WhenTheSecondDocumentFailsTheFirstIsPutBack) {
  for (bool listLastNight : {true, false}) {
    SCOPED_TRACE(listLastNight);
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    EndOfRun end;
    prepare(end, "z", 'n');
    if (!listLastNight) fs::remove("MLIST.TXT");
    fs::remove("BULLET1.TXT");
    fs::create_directory("BULLET1.TXT");
    writeFile("BULLET1.TXT/keep", "x");
    FakeArchiver archiver(Archiver::Succeeds);
    Report report;
    EXPECT_FALSE(report.finish(end, status_, archiver));
    EXPECT_EQ(report.error, "cannot replace: \"BULLET1.TXT\": Is a directory");
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_TRUE(archiver.commands.empty());
    if (listLastNight) {
      EXPECT_EQ(files(), (std::vector<std::string>{"BULLET1.TXT", "MLIST.TXT"}));
      EXPECT_EQ(readFile("MLIST.TXT"), "last night's list\r\n");
    } else {
      EXPECT_EQ(files(), (std::vector<std::string>{"BULLET1.TXT"}));
    }
  }
}

TEST_F(FinishRunTest, AbandonRemovesTemporariesAndWorkFilesOnly) {
  EndOfRun end;
  prepare(end, "z", true);
  Warnings warnings;
  abandonRun(end, status_, warnings);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(files(), (std::vector<std::string>{"BULLET1.TXT", "MLIST.TXT"}));
  EXPECT_EQ(readFile("MLIST.TXT"), "last night's list\r\n");
  EXPECT_EQ(readFile("BULLET1.TXT"), "last night's bulletin\r\n");
}

}  // namespace
}  // namespace kel
