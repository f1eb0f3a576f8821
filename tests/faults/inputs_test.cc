// Inputs that are missing, unreadable or directories. The configuration,
// the Category File and the KEL file end the run with one line and leave
// the board as it was; a continuation file and the BBS ad only warn, and
// the run completes without them. A continuation name is database text: a
// named pipe or a device under it is never read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

enum class Fault { Missing, Directory, Unreadable, Fifo, Device };

void inflict(const Board& board, const std::string& name, Fault fault) {
  switch (fault) {
    case Fault::Missing: fs::remove(board / name); break;
    case Fault::Directory:
      fs::remove(board / name);
      fs::create_directory(board / name);
      break;
    case Fault::Unreadable: fs::permissions(board / name, fs::perms::none); break;
    case Fault::Fifo:
      fs::remove(board / name);
      ASSERT_EQ(mkfifo((board / name).c_str(), 0644), 0);
      break;
    case Fault::Device:
      // Endless: read, it would never let the run end.
      fs::remove(board / name);
      fs::create_symlink("/dev/zero", board / name);
      break;
  }
}

std::string reasonFor(Fault fault) {
  switch (fault) {
    case Fault::Missing: return "No such file or directory";
    case Fault::Directory: return "Is a directory";
    case Fault::Unreadable: return "Permission denied";
    case Fault::Fifo:
    case Fault::Device: return "not a regular file";
  }
  return {};
}

std::string faultName(Fault fault) {
  switch (fault) {
    case Fault::Missing: return "Missing";
    case Fault::Directory: return "Directory";
    case Fault::Unreadable: return "Unreadable";
    case Fault::Fifo: return "Fifo";
    case Fault::Device: return "Device";
  }
  return {};
}

// "KEL.DAT", Fault::Missing -> "KEL_DAT_Missing"
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.file) + "_" + faultName(info.param.fault);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

struct InputCase {
  const char* file;
  Fault fault;
  const char* message;  // empty: "cannot open: \"<file>\": <reason>"
};

class FatalInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(FatalInput, EndsTheRunAndTouchesNothing) {
  const InputCase& c = GetParam();
  Board board;
  inflict(board, c.file, c.fault);
  const Snapshot before = board.snapshot();
  Launch how;
  how.unprivileged = c.fault == Fault::Unreadable;
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  std::string message =
      *c.message ? c.message : std::string("cannot open: \"") + c.file + "\": " + reasonFor(c.fault);
  // The directory looked in is named.
  if (size_t at = message.find(" not found:"); at != std::string::npos) {
    message.insert(at + 10, " in \"" + fs::canonical(board.dir()).string() + "\"");
  }
  EXPECT_EQ(o.err, "kel_lst: " + message + "\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(board.snapshot(), before);
}

const char kNoConfig[] =
    "kel_lst.cfg not found: run kel_lst in a terminal to answer the set-up questions";

INSTANTIATE_TEST_SUITE_P(
    Faults, FatalInput,
    ::testing::Values(InputCase{"kel_lst.cfg", Fault::Missing, kNoConfig},
                      // A directory is no configuration file: without a
                      // terminal there is no one to ask either.
                      InputCase{"kel_lst.cfg", Fault::Directory, kNoConfig},
                      InputCase{"kel_lst.cfg", Fault::Unreadable, "cannot open: \"kel_lst.cfg\": Permission denied"},
                      InputCase{"CATS.DAT", Fault::Missing, ""},
                      InputCase{"CATS.DAT", Fault::Directory, ""},
                      InputCase{"CATS.DAT", Fault::Unreadable, ""},
                      InputCase{"KEL.DAT", Fault::Missing, ""},
                      InputCase{"KEL.DAT", Fault::Directory, ""},
                      InputCase{"KEL.DAT", Fault::Unreadable, ""}),
    caseName<InputCase>);

struct WarningCase {
  const char* file;
  Fault fault;
  const char* warning;  // "%s" stands for the reason
  const char* absent;   // a text the list holds only with that file
};

class OptionalInput : public ::testing::TestWithParam<WarningCase> {};

TEST_P(OptionalInput, WarnsAndTheRunCompletes) {
  const WarningCase& c = GetParam();
  Board board;
  const std::string lastNight = board.read("MLIST.TXT");
  inflict(board, c.file, c.fault);
  Launch how;
  how.unprivileged = c.fault == Fault::Unreadable;
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(0)) << o.describe();
  std::string warning = c.warning;
  warning.replace(warning.find("%s"), 2, reasonFor(c.fault));
  EXPECT_EQ(o.err, "kel_lst: warning: " + warning + "\n");

  const std::string list = board.read("MLIST.TXT");
  EXPECT_NE(list, lastNight);
  EXPECT_NE(list.find("TELIX322.ZIP"), std::string::npos);  // the KEL file's own files
  EXPECT_EQ(list.find(c.absent), std::string::npos);
  EXPECT_TRUE(leftovers(board.snapshot()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OptionalInput,
    ::testing::Values(
        WarningCase{"KEL2.DAT", Fault::Missing,
                    "cannot open continuation file \"KEL2.DAT\": %s; the chain ends there", "QMODEM"},
        WarningCase{"KEL2.DAT", Fault::Directory,
                    "cannot open continuation file \"KEL2.DAT\": %s; the chain ends there", "QMODEM"},
        WarningCase{"KEL2.DAT", Fault::Unreadable,
                    "cannot open continuation file \"KEL2.DAT\": %s; the chain ends there", "QMODEM"},
        WarningCase{"KEL2.DAT", Fault::Fifo,
                    "cannot open continuation file \"KEL2.DAT\": %s; the chain ends there", "QMODEM"},
        WarningCase{"KEL2.DAT", Fault::Device,
                    "cannot open continuation file \"KEL2.DAT\": %s; the chain ends there", "QMODEM"},
        WarningCase{"AD.TXT", Fault::Missing, "BBS ad left out: \"AD.TXT\": %s", "555-0100"},
        WarningCase{"AD.TXT", Fault::Directory, "BBS ad left out: \"AD.TXT\": %s", "555-0100"},
        WarningCase{"AD.TXT", Fault::Unreadable, "BBS ad left out: \"AD.TXT\": %s", "555-0100"}),
    caseName<WarningCase>);

// A continuation name as an uploader may type it into the first line's
// description: devices that never end or never give data. None is read; the
// chain ends with the usual warning, the run completes and leaves nothing
// behind. (A named pipe: the Fifo row above.)
TEST(ContinuationNames, ADeviceIsNeverRead) {
  for (const std::string name : {"/dev/zero", "/dev/urandom", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    Board board;
    std::string kel = board.read("KEL.DAT");
    // The first line's description names the device; the area code keeps
    // its columns.
    std::string first = "FILES.BBS        4870  01-15-94  Board file list (" + name + ")";
    first.resize(77, ' ');
    kel.replace(0, kel.find("\r\n"), first + "UTL");
    board.write("KEL.DAT", kel);
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: warning: cannot open continuation file \"" + name +
                         "\": not a regular file; the chain ends there\n");
    const std::string list = board.read("MLIST.TXT");
    EXPECT_NE(list.find("TELIX322.ZIP"), std::string::npos);
    EXPECT_EQ(list.find("QMODEM"), std::string::npos);
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
  }
}

// Opening is what does harm here: /dev/ptmx makes a pseudo-terminal,
// /dev/tty is the operator's terminal (a serial line on a board's host),
// and a named pipe's open releases the writer waiting on it. Under strace,
// no such name is ever opened, in any way: not as a continuation name
// (the run completes without it), nor as a device kel_lst.cfg names (the
// BBS ad left out; the Category File ends the run, last night's
// documents as they were).
TEST(ContinuationNames, ADeviceOrNamedPipeIsNeverOpened) {
  if (std::system("strace -o /dev/null true 2>/dev/null") != 0) GTEST_SKIP() << "strace cannot run here";
  testing::TempDir traces("traces");
  struct Case {
    std::string name;
    int setting;  // the kel_lst.cfg line naming it, or 0: the continuation name
    int status;
    std::string message;
  };
  const std::string chainEnds = "\": not a regular file; the chain ends there\n";
  const Case cases[] = {
      {"/dev/ptmx", 0, 0, "kel_lst: warning: cannot open continuation file \"/dev/ptmx" + chainEnds},
      {"/dev/tty", 0, 0, "kel_lst: warning: cannot open continuation file \"/dev/tty" + chainEnds},
      {"PIPE", 0, 0, "kel_lst: warning: cannot open continuation file \"PIPE" + chainEnds},
      {"/dev/ptmx", 9, 0, "kel_lst: warning: BBS ad left out: \"/dev/ptmx\": not a regular file\n"},
      {"/dev/tty", 2, 1, "kel_lst: cannot open: \"/dev/tty\": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " on line " + std::to_string(c.setting));
    Board board;
    if (c.name == "PIPE") {
      ASSERT_EQ(mkfifo((board / c.name).c_str(), 0644), 0);
    }
    if (c.setting != 0) {
      board.setSetting(c.setting, c.name);
    } else {
      std::string kel = board.read("KEL.DAT");
      std::string first = "FILES.BBS        4870  01-15-94  Board file list (" + c.name + ")";
      first.resize(77, ' ');
      kel.replace(0, kel.find("\r\n"), first + "UTL");
      board.write("KEL.DAT", kel);
    }
    const Snapshot before = board.snapshot();
    const std::string trace = traces.file("trace");
    Launch how;
    how.wrapper = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=open,openat,openat2,creat"};
    how.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot work under ptrace
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(c.status)) << o.describe();
    EXPECT_EQ(o.err, c.message);
    const std::string calls = readFile(trace);
    EXPECT_NE(calls.find("\"kel_lst.cfg\""), std::string::npos) << "the trace shows the opens";
    EXPECT_EQ(calls.find("\"" + c.name + "\""), std::string::npos) << calls;
    if (c.status != 0) {
      EXPECT_EQ(board.snapshot(), before);
    } else {
      EXPECT_EQ(board.read("MLIST.TXT").find(c.setting ? "555-0100" : "QMODEM"), std::string::npos);
      EXPECT_TRUE(leftovers(board.snapshot()).empty());
    }
  }
}

// kel_lst.cfg files that cannot run: one line naming the setting's line,
// before anything is written.
TEST(BrokenConfiguration, EndsTheRunNamingTheLine) {
  using namespace std::string_literals;
  const std::string good = readFile(fs::path(KEL_TEST_DATA) / "faults" / "board" / "kel_lst.cfg");
  auto lines = [&](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = good.find('\n', at) + 1;
    return good.substr(0, at);
  };
  std::string crOnly = good, utf16 = "\xff\xfe";
  for (size_t at; (at = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(at + 1, 1);
  for (char c : good) utf16 += std::string(1, c) + '\0';
  struct Case {
    std::string cfg, message;
  };
  const Case cases[] = {
      {"", "kel_lst.cfg is empty: lines 1-8 (BBS name to bulletin) are missing"},
      {lines(3), "kel_lst.cfg has 3 lines: lines 4-8 (Directory Text File to bulletin) are missing"},
      {lines(6), "kel_lst.cfg has 6 lines: lines 7-8 (delete text file to bulletin) are missing"},
      {crOnly, "kel_lst.cfg has 1 line: lines 2-8 (Category File to bulletin) are missing (are its "
               "lines ended by CR alone?)"},
      {utf16, "kel_lst.cfg is not DOS text (UTF-16?)"},
      {lines(7) + "\r\n", "kel_lst.cfg line 8 (bulletin): empty name"},
      {lines(3) + "MLIST\0.TXT\r\n"s + good.substr(lines(4).size()),
       "kel_lst.cfg line 4 (Directory Text File): a NUL byte in the name \"MLIST\\x00.TXT\""},
      // Blanks before a name, and a tab after it, are part of it: the quotes show them.
      {lines(1) + " CATS.DAT\r\n" + good.substr(lines(2).size()),
       "cannot open: \" CATS.DAT\": No such file or directory"},
      {lines(2) + "KEL.DAT\t\r\n" + good.substr(lines(3).size()),
       "cannot open: \"KEL.DAT\\x09\": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Board board;
    board.write("kel_lst.cfg", c.cfg);
    const Snapshot before = board.snapshot();
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: " + c.message + "\n");
    EXPECT_EQ(board.snapshot(), before);
  }
  // A Ctrl-Z in the third line ends the file there: the lines after it are
  // missing, and the warning before the error says why.
  {
    Board board;
    board.write("kel_lst.cfg", lines(2) + "KEL.D\x1a" "AT\r\n" + good.substr(lines(3).size()));
    const Snapshot before = board.snapshot();
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err,
              "kel_lst: warning: text after the Ctrl-Z in \"kel_lst.cfg\" not read: a Ctrl-Z ends "
              "a DOS file\n"
              "kel_lst: kel_lst.cfg has 3 lines: lines 4-8 (Directory Text File to bulletin) are "
              "missing\n");
    EXPECT_EQ(board.snapshot(), before);
  }
  // A UTF-8 mark before the first line: the run is as without it.
  Board marked;
  marked.write("kel_lst.cfg", "\xef\xbb\xbf" + good);
  Outcome o = marked.run();
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(marked.read("BULLET1.TXT").rfind("Faults Test BBS", 0), 0u);
}

// What the one read of the database leaves out is told once per run, where
// the first category's pass read it: among the Category File's warnings,
// after those of lines before the first category.
TEST(DatabaseWarnings, LinesOfNoCategoryAndAnUnterminatedLastLineOncePerRun) {
  Board board;
  board.write("CATS.DAT", "bad line\r\n" + board.read("CATS.DAT") +
                              "\"UTIL2\",\"UTL\",\"Utilities again\"\r\nanother bad line\r\n");
  auto line = [](const std::string& name, const std::string& code) {
    std::string l = name;
    l.resize(13, ' ');
    l += "     100  01-15-94  an entry";
    l.resize(77, ' ');
    return l + code + "\r\n";
  };
  // Orphans in the KEL file and its continuation, a control byte in one
  // code; lines too short for a code (one of two letters), and an empty
  // one, which lists nothing; the continuation's last line has no line end.
  const std::string twoLetters = line("E.ZIP", "UT").substr(0, 79) + "\r\n";
  board.write("KEL.DAT", board.read("KEL.DAT") + line("A.ZIP", "ZZZ") + line("B.ZIP", "GA\x1b") +
                             line("C.ZIP", "ZZZ") + "\r\n");
  board.write("KEL2.DAT", board.read("KEL2.DAT") + line("D.ZIP", "ZZZ") + twoLetters +
                              "F.ZIP  a line cut short\r\n" + "TAIL.ZIP");
  const std::string lastNightList = board.read("MLIST.TXT");
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(o.err,
            "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 1 has no fields where "
            "they belong\n"
            "kel_lst: warning: last line of \"KEL2.DAT\" not read: it has no line end\n"
            "kel_lst: warning: 4 KEL lines name an area code of no category: ZZZ (3), GA\\x1B (1)\n"
            "kel_lst: warning: 2 KEL lines too short for an area code (columns 77-79) left out: "
            "the first is record 4 of \"KEL2.DAT\"\n"
            "kel_lst: warning: Category File line skipped: \"CATS.DAT\": line 5 has no fields where "
            "they belong\n");
  const std::string list = board.read("MLIST.TXT");
  EXPECT_NE(list, lastNightList);
  EXPECT_EQ(list.find("A.ZIP"), std::string::npos);
  EXPECT_EQ(list.find("TAIL.ZIP"), std::string::npos);
}

// A file a DOS editor ended with a Ctrl-Z, and lines appended after it on
// the host: the Ctrl-Z still ends the file, and the sysop is told that
// something stands after it. Padding of Ctrl-Z bytes alone is no text.
TEST(DatabaseWarnings, TextAfterACtrlZ) {
  Board board;
  const std::string appended = "LATE.ZIP          77  01-15-94  appended after the Ctrl-Z" +
                               std::string(21, ' ') + "UTL\r\n";
  board.write("CATS.DAT", board.read("CATS.DAT") + "\x1a\"LATE\",\"LAT\",\"Appended\"\r\n");
  board.write("KEL.DAT", board.read("KEL.DAT") + "\x1a" + appended);
  board.write("KEL2.DAT", board.read("KEL2.DAT") + std::string(128, '\x1a'));
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  // The database's warnings stand where the first category's pass read
  // it; the Category File's Ctrl-Z comes after its last category.
  EXPECT_EQ(o.err,
            "kel_lst: warning: text after the Ctrl-Z in \"KEL.DAT\" not read: a Ctrl-Z ends a DOS "
            "file\n"
            "kel_lst: warning: text after the Ctrl-Z in \"CATS.DAT\" not read: a Ctrl-Z ends a DOS "
            "file\n");
  EXPECT_EQ(board.read("MLIST.TXT").find("LATE.ZIP"), std::string::npos);
  EXPECT_EQ(board.read("MLIST.TXT").find("Appended"), std::string::npos);
}

// A document without its update stamp, which two runs need not share.
// The database is read once, before the first category: an upload during
// the run does not reach the categories after it, and a KEL file that can
// be read only once (a named pipe) is enough.
TEST(OneRead, ACategoryLaterInTheRunSeesTheDatabaseAsItWas) {
  Board board;
  const std::string late = "LATE.ZIP          77  01-15-94  uploaded during the run" +
                           std::string(24, ' ') + "COM\r\n";
  // UTIL's sorter runs before COMM's pass.
  board.replaceHelper("sort.exe", "printf '%s' '" + late + "' >>" + (board / "KEL2.DAT").string() +
                                      "; exec " + (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
  Board untouched;
  Outcome o = board.run();
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_NE(board.read("KEL2.DAT").find("LATE.ZIP"), std::string::npos);
  ASSERT_TRUE(untouched.run().exited(0));
  EXPECT_EQ(withoutStamp(board.read("MLIST.TXT")), withoutStamp(untouched.read("MLIST.TXT")));
  EXPECT_EQ(withoutStamp(board.read("BULLET1.TXT")), withoutStamp(untouched.read("BULLET1.TXT")));
}

TEST(OneRead, AKelFileThatIsANamedPipe) {
  Board board, plain;
  ASSERT_TRUE(plain.run().exited(0));
  const std::string kel = board.read("KEL.DAT");
  fs::remove(board / "KEL.DAT");
  ASSERT_EQ(mkfifo((board / "KEL.DAT").c_str(), 0666), 0);
  Launch how;
  // The database is written into the pipe once, as soon as the program
  // opens it.
  how.during = [&](pid_t) {
    int fd = open((board / "KEL.DAT").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, 0);
    EXPECT_EQ(write(fd, kel.data(), kel.size()), static_cast<ssize_t>(kel.size()));
    close(fd);
    return true;
  };
  Outcome o = board.run(how);
  ASSERT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(withoutStamp(board.read("MLIST.TXT")), withoutStamp(plain.read("MLIST.TXT")));
  EXPECT_EQ(withoutStamp(board.read("BULLET1.TXT")), withoutStamp(plain.read("BULLET1.TXT")));
}

// --strict: a warning fails the run before anything is put in place.
TEST(Strict, AnyWarningFailsTheRunAndLastNightsStay) {
  struct Case {
    const char* fault;
    std::function<void(Board&)> inflict;
    const char* warning;
  };
  std::string orphan = "ORPHAN.ZIP        100  01-15-94  an entry";
  orphan.resize(77, ' ');
  orphan += "ZZZ\r\n";
  const Case cases[] = {
      {"chain", [](Board& b) { fs::remove(b / "KEL2.DAT"); },
       "cannot open continuation file \"KEL2.DAT\": No such file or directory; the chain ends there"},
      {"orphans", [&](Board& b) { b.write("KEL.DAT", b.read("KEL.DAT") + orphan); },
       "1 KEL line names an area code of no category: ZZZ (1)"},
      {"unterminated", [](Board& b) { b.write("KEL2.DAT", b.read("KEL2.DAT") + "TAIL.ZIP"); },
       "last line of \"KEL2.DAT\" not read: it has no line end"},
      {"sorter said",
       [](Board& b) {
         b.replaceHelper("sort.exe", "echo 'sort.exe: note' >&2; exec " +
                                         (fs::path(KEL_HELPER_DIR) / "sort.exe").string());
       },
       "sorter \"sort.exe <hold_fil >new_fil\" succeeded and said: sort.exe: note"},
      // Known before the end of the run, where it would be given.
      {"delete",
       [](Board& b) {
         b.setSetting(6, "x");
         b.setSetting(7, "y");
       },
       "Directory Text File kept: \"MLIST.TXT\": the delete answer is y but no archiver is "
       "selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    Board board;
    c.inflict(board);
    const Snapshot before = board.snapshot();
    Launch how;
    how.args = {"--strict"};
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, "kel_lst: warning: " + std::string(c.warning) +
                         "\nkel_lst: failed by --strict on 1 warning; last night's documents stay\n");
    EXPECT_EQ(board.snapshot(), before);
  }
  // Without a warning it is a plain run.
  Board board;
  const std::string lastNight = board.read("MLIST.TXT");
  Launch how;
  how.args = {"--strict"};
  Outcome strict = board.run(how);
  EXPECT_TRUE(strict.exited(0)) << strict.describe();
  EXPECT_EQ(strict.err, "");
  EXPECT_NE(board.read("MLIST.TXT"), lastNight);
  EXPECT_TRUE(fs::exists(board / "MLIST.ZIP"));
}

}  // namespace
}  // namespace kel::faults
