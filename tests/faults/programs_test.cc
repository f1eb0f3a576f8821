// External programs that fail, crash or are missing. A sorter's fault ends
// the run before anything is put in place; an archiver's comes once the
// documents are in place, and puts last night's documents and archive back.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "faults/faults_support.h"
#include "support/archive_bytes.h"
#include "support/fixed_clock.h"

namespace kel::faults {
namespace {

struct ProgramCase {
  const char* script;  // empty: the helper is missing
  const char* reason;  // what follows "sort failed: " or "archiver failed: "
};

const char kSortCommand[] = "\"sort.exe <hold_fil >new_fil\"";
const char kZipCommand[] = "\"pkzip MLIST  MLIST.TXT \"";

// The program's own words on its standard error make the reason; without
// them the command says what failed. Either way it is the run's one line,
// with no control byte of the program's raw.
const ProgramCase kFailures[] = {
    {"exit 3", "%c exited with status 3"},
    // Our helpers start without a shell in between, so the crash itself is seen.
    {"kill -SEGV $$", "%c killed by signal 11"},
    {"echo '%p: MLIST.TXT: Not a zip archive' >&2; exit 1",
     "%p: MLIST.TXT: Not a zip archive (exit status 1)"},
    {"printf '  first\\n\\n%p: bad \\033]0;X\\007 name\\r\\n' >&2; kill -SEGV $$",
     "first; %p: bad \\x1B]0;X\\x07 name (killed by signal 11)"},
    // The shell that stands in says so in its own words.
    {"", "/bin/sh: 1: %p: not found (exit status 127)"},
};

std::string expand(std::string text, const std::string& program, const std::string& command) {
  for (size_t at; (at = text.find("%p")) != std::string::npos;) text.replace(at, 2, program);
  for (size_t at; (at = text.find("%c")) != std::string::npos;) text.replace(at, 2, command);
  return text;
}

TEST(Programs, AFailingOrMissingSorterEndsTheRun) {
  for (const ProgramCase& c : kFailures) {
    SCOPED_TRACE(c.script);
    Board board;
    const Snapshot before = board.snapshot();
    if (*c.script) board.replaceHelper("sort.exe", expand(c.script, "sort.exe", ""));
    else board.removeHelper("sort.exe");
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: sort failed: " + expand(c.reason, "sort.exe", kSortCommand) + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// A sorter that exits 0 but loses lines, or adds some: the box's counts
// would not match the files under it. (The first category holds 3 files.)
TEST(Programs, ASorterThatLosesOrAddsLinesEndsTheRun) {
  struct Case {
    const char* script;
    const char* wrote;
  };
  for (const Case& c : {
           Case{"cat >/dev/null", "0 lines"},
           Case{"head -n 2", "2 lines"},
           Case{"cat; echo one more", "4 lines"},
       }) {
    // One category at a time, and side by side: the file named is the
    // sorter's own.
    for (const char* jobs : {"1", "2"}) {
      SCOPED_TRACE(jobs);
      Board board;
      const Snapshot before = board.snapshot();
      board.replaceHelper("sort.exe", c.script);
      Launch how;
      how.args = {"-j", jobs};
      Outcome o = board.run(how);
      EXPECT_TRUE(o.exited(1)) << o.describe();
      const std::string newFile = std::string(jobs) == "1" ? "new_fil" : "kel_lst.work.1/new_fil";
      EXPECT_EQ(o.err, "kel_lst: sort failed: \"" + newFile + "\": " + kSortCommand + " wrote " +
                           c.wrote + " for 3 files\n");
      EXPECT_EQ(board.snapshot(), before);
    }
  }
}

// A category of more than 700 files goes to the other sorter.
TEST(Programs, AFailingLargeCategorySorterEndsTheRun) {
  for (const char* script : {"exit 1", ""}) {
    SCOPED_TRACE(script);
    Board board;
    std::string kel;
    for (int i = 0; i < 701; ++i) {
      std::string line = "F" + std::to_string(i) + ".ZIP";
      line.resize(13, ' ');
      line += "       1  01-15-94  a file";
      line.resize(77, ' ');
      kel += line + "UTL\r\n";
    }
    board.write("KEL.DAT", kel);
    const Snapshot before = board.snapshot();
    if (*script) board.replaceHelper("qsort.exe", script);
    else board.removeHelper("qsort.exe");
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, *script ? "kel_lst: sort failed: \"qsort.exe hold_fil new_fil\" exited with status 1\n"
                             : "kel_lst: sort failed: /bin/sh: 1: qsort.exe: not found (exit status 127)\n");
    EXPECT_EQ(board.snapshot(), before);
  }
}

// An archiver that fails in any way, or speaks under --strict: last night's
// list, bulletin and archive are back as they were, bytes and permissions
// (a list and an archive linked elsewhere stay links, the files they name
// put back), whatever the delete answer; an archive made where there was
// none is gone. The run's last line is the archiver's failure, as ever.
TEST(Programs, AFailingCrashingOrMissingArchiverLeavesLastNightsDocumentsAndArchive) {
  struct Case {
    std::string script;  // empty: the helper is missing
    std::string message;
    bool strict = false;
  };
  std::vector<Case> cases;
  for (const ProgramCase& c : kFailures) {
    cases.push_back({expand(c.script, "pkzip", ""),
                     "kel_lst: archiver failed: " + expand(c.reason, "pkzip", kZipCommand) + "\n"});
  }
  // Success without an archive written: with the delete answer, tonight's
  // list would be in no archive at all.
  cases.push_back({"exit 0", "kel_lst: archiver failed: " + std::string(kZipCommand) +
                                 " exited with status 0 but did not write \"MLIST.ZIP\"\n"});
  // A hard link would not keep last night's archive from this one.
  cases.push_back({"printf half >>MLIST.ZIP; exit 2",
                   "kel_lst: archiver failed: " + std::string(kZipCommand) + " exited with status 2\n"});
  cases.push_back({"echo 'pkzip: note' >&2; exec " + (fs::path(KEL_HELPER_DIR) / "pkzip").string() +
                       " \"$@\"",
                   "kel_lst: warning: archiver " + std::string(kZipCommand) +
                       " succeeded and said: pkzip: note\n"
                       "kel_lst: failed by --strict on 1 warning; last night's documents stay\n",
                   true});
  enum Arrangement { kNoArchive, kArchive, kLinked };
  for (const Case& c : cases) {
    for (Arrangement a : {kNoArchive, kArchive, kLinked}) {
      for (const char* deleteAnswer : {"n", "y"}) {
        SCOPED_TRACE(c.script + " / " +
                     (a == kNoArchive ? "no archive" : a == kArchive ? "an archive" : "linked") +
                     " / delete " + deleteAnswer);
        Board board;
        board.setSetting(7, deleteAnswer);
        const fs::path shared = board.dir().parent_path() / "shared";
        fs::create_directory(shared);
        if (a != kNoArchive) {
          ASSERT_TRUE(board.archiveLastNight());
        }
        if (a == kLinked) {
          fs::rename(board / "MLIST.TXT", shared / "list.txt");
          fs::rename(board / "MLIST.ZIP", shared / "arc.zip");
          fs::create_symlink("../shared/list.txt", board / "MLIST.TXT");
          fs::create_symlink("../shared/arc.zip", board / "MLIST.ZIP");
        }
        ASSERT_EQ(chmod((board / "MLIST.TXT").c_str(), 0640), 0);
        ASSERT_EQ(chmod((board / "BULLET1.TXT").c_str(), 0604), 0);
        if (a != kNoArchive) {
          ASSERT_EQ(chmod((board / "MLIST.ZIP").c_str(), 0600), 0);
        }
        const Snapshot before = board.snapshot(), sharedBefore = snapshotOf(shared);
        const Modes modes = modesOf(board.dir()), sharedModes = modesOf(shared);
        if (!c.script.empty()) board.replaceHelper("pkzip", c.script);
        else board.removeHelper("pkzip");
        Launch how;
        if (c.strict) how.args = {"--strict"};
        Outcome o = board.run(how);
        EXPECT_TRUE(o.exited(1)) << o.describe();
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(board.snapshot(), before);
        EXPECT_EQ(snapshotOf(shared), sharedBefore);
        EXPECT_EQ(modesOf(board.dir()), modes);
        EXPECT_EQ(modesOf(shared), sharedModes);
      }
    }
  }
}

// Each archiver: its letter, its program, the verb it is given and the
// archive it makes of MLIST.
struct ArchiverCase {
  const char* letter;
  const char* program;
  const char* verb;
  const char* archive;
};
constexpr ArchiverCase kArchivers[] = {{"z", "pkzip", "", "MLIST.ZIP"},
                                       {"a", "pkarc", "a ", "MLIST.ARC"},
                                       {"l", "lha", "a ", "MLIST.LZH"},
                                       {"p", "pak", "a ", "MLIST.PAK"}};

// A list's size as the messages give it (the test lists stay under a
// million bytes): "40,035".
std::string groupedSize(size_t bytes) {
  const std::string size = std::to_string(bytes);
  return size.size() > 3 ? size.substr(0, size.size() - 3) + "," + size.substr(size.size() - 3)
                         : size;
}

// An archiver that exits 0 having only touched its archive, emptied it or
// written last night's bytes again: the archive does not hold tonight's
// list, so the run fails and last night's documents and archive are back.
// For each archiver, with last night's archive made by the real one.
TEST(Programs, AnArchiverThatDidNotArchiveTonightsListFailsTheRun) {
  Board plain;
  ASSERT_TRUE(plain.run().exited(0));
  ASSERT_NE(plain.read("MLIST.TXT").size(), Board().read("MLIST.TXT").size());  // last night's differs
  const std::string grouped = groupedSize(plain.read("MLIST.TXT").size());
  const struct {
    const char* what;
    const char* script;  // %a: the archive
  } lies[] = {
      {"touched", "touch %a"},
      {"emptied", ": >%a"},
      {"rewritten with last night's bytes", "cat %a >%a.x && cat %a.x >%a && rm %a.x"},
  };
  for (const auto& a : kArchivers) {
    for (const auto& lie : lies) {
      for (bool lastNight : {true, false}) {
        if (!lastNight && lie.what[0] == 'r') continue;  // nothing to rewrite
        SCOPED_TRACE(std::string(a.program) + " " + lie.what + (lastNight ? "" : ", no archive last night"));
        Board board;
        board.setSetting(6, a.letter);
        board.setSetting(7, "y");
        if (lastNight) {
          const std::string make = "cd '" + board.dir().string() + "' && '" +
                                   (fs::path(KEL_HELPER_DIR) / a.program).string() + "' " + a.verb +
                                   "MLIST MLIST.TXT";
          ASSERT_EQ(std::system(make.c_str()), 0);
        }
        const Snapshot before = board.snapshot();
        std::string script = lie.script;
        for (size_t at; (at = script.find("%a")) != std::string::npos;) script.replace(at, 2, a.archive);
        board.replaceHelper(a.program, script);
        Outcome o = board.run();
        EXPECT_TRUE(o.exited(1)) << o.describe();
        const std::string command = std::string("\"") + a.program + " " + a.verb + "MLIST  MLIST.TXT \"";
        EXPECT_EQ(o.err, "kel_lst: archiver failed: " + command + " exited with status 0 but \"" +
                             a.archive + "\" holds no MLIST.TXT of " + grouped + " bytes\n");
        EXPECT_EQ(board.snapshot(), before);
      }
    }
  }
}

// A quiet night: the board's data as last night, so tonight's list is of
// last night's size, only its date changed. An archiver that exits 0
// having left last night's archive, written it again, or stored other
// bytes of that size fails the run by the member's checksum; last night's
// documents and archive are back. Last night's run is a real one a day
// earlier.
TEST(Programs, OnAQuietNightAnArchiverMustStoreTonightsBytes) {
  Board reference;
  Launch tonight, lastNight;
  tonight.env = testing::fixedClockEnv(1);
  lastNight.env = testing::fixedClockEnv(0);
  ASSERT_TRUE(reference.run(lastNight).exited(0));
  const std::string yesterday = reference.read("MLIST.TXT");
  ASSERT_TRUE(reference.run(tonight).exited(0));
  const std::string list = reference.read("MLIST.TXT");
  ASSERT_EQ(list.size(), yesterday.size());
  ASSERT_NE(list, yesterday);
  std::string other = list;
  other[other.size() / 2] ^= 0x20;  // one byte changed: every CRC tells
  const std::string grouped = groupedSize(list.size());
  auto crcText = [](char letter, const std::string& bytes) {
    char text[16];
    if (letter == 'z') std::snprintf(text, sizeof text, "%08X", testing::crc32Of(bytes));
    else std::snprintf(text, sizeof text, "%04X", testing::crc16Of(bytes));
    return std::string(text);
  };
  for (const auto& a : kArchivers) {
    const char letter = a.letter[0];
    const std::string crcName = letter == 'z' ? "CRC-32 " : "CRC-16 ";
    const std::string holdsNo = "holds no MLIST.TXT of " + grouped + " bytes; the MLIST.TXT it holds has " +
                                crcName;
    const struct {
      const char* what;
      std::string script;  // %a: the archive; %o: a directory outside the board
      std::string tail;    // what follows "exited with status 0 but "
    } lies[] = {
        {"left as it was", "exit 0", std::string("did not write \"") + a.archive + "\""},
        {"rewritten with last night's bytes", "cat %a >%a.x && cat %a.x >%a && rm %a.x",
         std::string("\"") + a.archive + "\" " + holdsNo + crcText(letter, yesterday) +
             ", tonight's list " + crcText(letter, list)},
        {"other bytes of the size stored",
         "cd %o && '" + (fs::path(KEL_HELPER_DIR) / a.program).string() + "' " + a.verb +
             "MLIST MLIST.TXT >/dev/null && mv %a \"$OLDPWD\"/",
         std::string("\"") + a.archive + "\" " + holdsNo + crcText(letter, other) +
             ", tonight's list " + crcText(letter, list)},
    };
    for (const auto& lie : lies) {
      SCOPED_TRACE(std::string(a.program) + " " + lie.what);
      Board board;
      board.setSetting(6, a.letter);
      board.setSetting(7, "n");
      ASSERT_TRUE(board.run(lastNight).exited(0));
      ASSERT_EQ(board.read("MLIST.TXT"), yesterday);
      board.setSetting(7, "y");
      const fs::path outside = board.dir().parent_path() / "outside";
      fs::create_directory(outside);
      writeFile(outside / "MLIST.TXT", other);
      const Snapshot before = board.snapshot();
      std::string script = lie.script;
      for (size_t at; (at = script.find("%a")) != std::string::npos;) script.replace(at, 2, a.archive);
      for (size_t at; (at = script.find("%o")) != std::string::npos;) script.replace(at, 2, outside.string());
      board.replaceHelper(a.program, script);
      Outcome o = board.run(tonight);
      EXPECT_TRUE(o.exited(1)) << o.describe();
      const std::string command = std::string("\"") + a.program + " " + a.verb + "MLIST  MLIST.TXT \"";
      EXPECT_EQ(o.err, "kel_lst: archiver failed: " + command + " exited with status 0 but " + lie.tail + "\n");
      EXPECT_EQ(board.snapshot(), before);
    }
  }
}

// A board kept by DOS: last night's archive stands as mlist.zip while the
// setting says MLIST, and the archiver updates that file. When it fails,
// that is the archive put back as it was.
TEST(Programs, AFailingArchiverPutsBackAnArchiveOfAnotherLetterCase) {
  const std::string pkzip = (fs::path(KEL_HELPER_DIR) / "pkzip").string();
  struct Case {
    std::string script;
    bool strict;
    std::string message;
  };
  const Case cases[] = {
      {"printf half >>mlist.zip; exit 2", false,
       "kel_lst: archiver failed: " + std::string(kZipCommand) + " exited with status 2\n"},
      {pkzip + " \"$@\"; echo 'pkzip: note' >&2", true,
       "kel_lst: warning: archiver " + std::string(kZipCommand) +
           " succeeded and said: pkzip: note\n"
           "kel_lst: failed by --strict on 1 warning; last night's documents stay\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Board board;
    ASSERT_TRUE(board.archiveLastNight());
    fs::rename(board / "MLIST.ZIP", board / "mlist.zip");
    const Snapshot before = board.snapshot();
    board.replaceHelper("pkzip", c.script);
    Launch how;
    if (c.strict) how.args = {"--strict"};
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(board.snapshot(), before);
  }
}

// The documents the command line asks for go back too: last night's UTF-8
// copy and web page as they were, a new-files list and a JSON list that
// were not there last night gone.
TEST(Programs, AFailingArchiverPutsBackTheCommandLinesDocumentsToo) {
  Board board;
  board.write("files.txt", "last night's copy\n");
  board.write("files.html", "last night's page\n");
  const Snapshot before = board.snapshot();
  board.replaceHelper("pkzip", "exit 3");
  Launch how;
  how.args = {"--utf8=files.txt", "--new-list=NEW.TXT", "--new-since=1994-01-01",
              "--html=files.html", "--json=files.json"};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_EQ(o.err, "kel_lst: archiver failed: " + std::string(kZipCommand) + " exited with status 3\n");
  EXPECT_EQ(board.snapshot(), before);
}

// Helpers that succeed but write on standard error: the run completes and
// says what they said, a sorter's text once however many categories.
TEST(Programs, WhatASucceedingHelperSaidIsAWarning) {
  Board board;
  board.replaceHelper("sort.exe", "echo 'sort.exe: note' >&2; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  board.replaceHelper("pkzip", "echo 'pkzip: \\033[2J note' >&2; exec " +
                                   (fs::path(KEL_HELPER_DIR) / "pkzip").string() + " \"$@\"");
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err,
            "kel_lst: warning: sorter \"sort.exe <hold_fil >new_fil\" succeeded and said: "
            "sort.exe: note\n"
            "kel_lst: warning: archiver \"pkzip MLIST  MLIST.TXT \" succeeded and said: pkzip: "
            "\\x1B[2J note\n");
  EXPECT_TRUE(fs::exists(board / "MLIST.ZIP"));
}

// A sorter that says something new in each of eight categories: the first
// five texts are told, then one line that there was more. (One category at
// a time: the sorters number their notes in turn.)
TEST(Programs, ASorterThatSaysMoreThanFiveThings) {
  Board board;
  std::string cats = board.read("CATS.DAT");
  for (int i = 0; i < 6; ++i) cats += "\"UTIL" + std::to_string(i) + "\",\"UTL\",\"Utilities\"\r\n";
  board.write("CATS.DAT", cats);
  const std::string count = (board.dir().parent_path() / "count").string();
  board.replaceHelper("sort.exe", "n=$(cat " + count + " 2>/dev/null || echo 0); n=$((n+1)); echo $n >" +
                                      count + "; echo \"note $n\" >&2; exec " +
                                      (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  Launch how;
  how.args = {"-j", "1"};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  std::string expected;
  for (int i = 1; i <= 5; ++i) {
    expected += "kel_lst: warning: sorter \"sort.exe <hold_fil >new_fil\" succeeded and said: note " +
                std::to_string(i) + "\n";
  }
  expected += "kel_lst: warning: sorters said more in later categories, not shown\n";
  EXPECT_EQ(o.err, expected);
}

// A name in kel_lst.cfg is a name with every archiver: blanks (a leading
// one included), quotes, a semicolon, command substitutions and a leading
// dash make strange names, never shell syntax or an option.
TEST(Programs, NamesThatLookLikeShellSyntaxAreNamesToEveryArchiver) {
  const char* names[] = {" lead", "a b", "it's", "x;touch PWN", "$(touch PWN)", "`touch PWN`",
                         "-rf", "--help"};
  const std::pair<const char*, const char*> archivers[] = {
      {"z", "ZIP"}, {"a", "ARC"}, {"l", "LZH"}, {"p", "PAK"}};
  for (const std::string name : names) {
    for (const auto& [letter, ext] : archivers) {
      SCOPED_TRACE("[" + name + "] " + letter);
      Board board;
      board.setSetting(4, name + ".TXT");
      board.setSetting(5, name);
      board.setSetting(6, letter);
      Outcome o = board.run();
      EXPECT_TRUE(o.exited(0)) << o.describe();
      EXPECT_EQ(o.err, "");
      bool lower = false;
      for (char ch : name) lower = lower || (ch >= 'a' && ch <= 'z');
      std::string archive = name + ".";
      for (const char* e = ext; *e; ++e) archive += lower ? static_cast<char>(*e - 'A' + 'a') : *e;
      EXPECT_GT(fs::exists(board / archive) ? fs::file_size(board / archive) : 0, 100u);
      EXPECT_NE(board.read(name + ".TXT").find("QMODEM.ZIP"), std::string::npos);
      EXPECT_FALSE(fs::exists(board / "PWN"));
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
}

// Settings of 78 characters, the most a line holds: the archiver's command
// is far longer than the original's 163 characters, and runs whole.
TEST(Programs, AnArchiverCommandOfLongNames) {
  Board board;
  const std::string dir = "a-directory-with-a-long-name/another-directory-with-a-long-name/";
  fs::create_directories(board / dir);
  const std::string list = dir + std::string(78 - dir.size() - 4, 'L') + ".TXT";
  const std::string archive = dir + std::string(78 - dir.size(), 'Z');
  ASSERT_EQ(list.size(), 78u);
  board.setSetting(4, list);
  board.setSetting(5, archive);
  Outcome o = board.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(fs::exists(board / (archive + ".ZIP")));
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

}  // namespace
}  // namespace kel::faults
