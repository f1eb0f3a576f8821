// The stand-in archivers, checked with Debian's own extractors: each
// archive must test clean, give back the file byte for byte, and carry the
// file's name and DOS date.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

#include <ctime>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "tools/process_support.h"

namespace kel::testing {
namespace {

struct Archiver {
  const char* program;
  const char* verb;  // "a", or empty for pkzip
  const char* ext;   // for an archive name without lower-case letters
  std::vector<std::string> (*test)(const std::string& archive);
  std::vector<std::string> (*extractAll)(const std::string& archive);  // to stdout, in order
};

const Archiver kArchivers[] = {
    {"pkzip", "", ".ZIP", [](const std::string& a) { return std::vector<std::string>{"unzip", "-tq", a}; },
     [](const std::string& a) { return std::vector<std::string>{"unzip", "-p", a}; }},
    {"pkarc", "a", ".ARC", [](const std::string& a) { return std::vector<std::string>{"nomarch", "-t", a}; },
     [](const std::string& a) { return std::vector<std::string>{"nomarch", "-p", a}; }},
    {"pak", "a", ".PAK", [](const std::string& a) { return std::vector<std::string>{"nomarch", "-t", a}; },
     [](const std::string& a) { return std::vector<std::string>{"nomarch", "-p", a}; }},
    {"lha", "a", ".LZH", [](const std::string& a) { return std::vector<std::string>{"/usr/bin/lha", "tq", a}; },
     [](const std::string& a) { return std::vector<std::string>{"/usr/bin/lha", "pq", a}; }},
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The command text as the end of the run builds it: two blanks between the
// names, one at the end.
Finished archive(const Archiver& a, const TempDir& dir, const std::string& archiveBase,
                 const std::string& file) {
  std::string command = "'" + helper(a.program) + "' " + (*a.verb ? std::string(a.verb) + " " : "") +
                        archiveBase + "  " + file + " ";
  return runProgram({"/bin/sh", "-c", command}, dir.path());
}

// A file's modification time set to a local moment.
void setModified(const std::string& path, int year, int month, int day, int h, int m, int s) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  struct utimbuf times {mktime(&tm), mktime(&tm)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Names and modification stamps as unar's lister reads them.
std::vector<std::string> lsarNames(const TempDir& dir, const std::string& archive) {
  Finished list = runProgram({"lsar", archive}, dir.path());
  std::vector<std::string> names;
  std::istringstream in(list.out);
  std::string line;
  std::getline(in, line);  // "<archive>: <format>"
  while (std::getline(in, line)) names.push_back(line);
  return names;
}

std::string lsarModified(const TempDir& dir, const std::string& archive) {
  Finished list = runProgram({"lsar", "-L", archive}, dir.path());
  size_t at = list.out.find("Last modified:");
  if (at == std::string::npos) return "";
  at = list.out.find_first_not_of(' ', at + 14);
  return list.out.substr(at, 19);
}

std::set<std::string> filesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename());
  return names;
}

// A master list's kind of bytes: CR LF lines, long runs of blanks and of
// box characters, CP437 letters and the byte ARC's packing escapes with.
std::string listingBytes() {
  std::string s;
  s += std::string(79, '\xCD') + "\r\n";
  for (int i = 0; i < 400; ++i) {
    std::string line = "FILE" + std::to_string(1000 + i) + ".ZIP    12,345  Fran\x87" "ais \x90\x90\x90 r\xE9sum\xE9";
    line.resize(79, ' ');
    s += line + "\r\n";
  }
  s += std::string(600, ' ') + std::string(3, '\x90') + "\x1A";
  return s;
}

TEST(ArchiversTest, WriteArchivesThatDebianExtractorsRead) {
  const std::string list = listingBytes();
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", list);
    std::string emptyPath = dir.write("EMPTY.TXT", "");
    setModified(listPath, 1993, 2, 14, 13, 45, 31);  // DOS keeps even seconds
    // A lower-case letter in the archive's name makes its extension lower case.
    std::string archivePath = dir.file("mlist" + lower(a.ext));

    Finished first = archive(a, dir, dir.file("mlist"), listPath);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    Finished second = archive(a, dir, dir.file("mlist"), emptyPath);
    ASSERT_EQ(second.exitStatus, 0) << second.err;

    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"MLIST.TXT", "EMPTY.TXT", "mlist" + lower(a.ext)}));
    Finished tested = runProgram(a.test(archivePath), dir.path());
    EXPECT_EQ(tested.exitStatus, 0) << tested.out << tested.err;
    Finished extracted = runProgram(a.extractAll(archivePath), dir.path());
    EXPECT_EQ(extracted.exitStatus, 0) << extracted.err;
    EXPECT_TRUE(extracted.out == list) << "extracted " << extracted.out.size() << " bytes of " << list.size();
    EXPECT_EQ(runProgram({"lsar", "-t", archivePath}, dir.path()).exitStatus, 0);
    EXPECT_EQ(lsarNames(dir, archivePath), (std::vector<std::string>{"MLIST.TXT", "EMPTY.TXT"}));
    EXPECT_EQ(lsarModified(dir, archivePath), "1993-02-14 13:45:30");
  }
}

// A large list of varied lines: many blocks of LZH's -lh5-, and more than
// one of the pieces pkzip deflates side by side.
TEST(ArchiversTest, CompressALargeList) {
  struct MethodCase {
    const char* program;
    std::vector<std::string> list;  // lists the archive named after these
    const char* method;             // as the listing shows it
  } cases[] = {
      {"pkzip", {"zipinfo", "-v"}, "compression method:                             deflated"},
      {"pkarc", {"nomarch", "-lv"}, "3 (Packed)"},
      {"pak", {"nomarch", "-lv"}, "3 (Packed)"},
      {"lha", {"/usr/bin/lha", "v"}, "-lh5-"},
  };
  std::mt19937 rng(11);
  std::string list;
  for (int i = 0; i < 16000; ++i) {
    std::string line = "F" + std::to_string(rng() % 100000) + ".ZIP    " + std::to_string(rng() % 9999999) +
                       "  " + std::string(1 + rng() % 30, static_cast<char>('A' + rng() % 26)) + " \x90";
    line.resize(79, ' ');
    list += line + "\r\n";
  }
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.program);
    const Archiver& a = *std::find_if(std::begin(kArchivers), std::end(kArchivers),
                                      [&](const Archiver& x) { return std::string(x.program) == c.program; });
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", list);
    ASSERT_EQ(archive(a, dir, dir.file("MLIST"), listPath).exitStatus, 0);
    std::string archivePath = dir.file(std::string("MLIST") + a.ext);
    EXPECT_LT(std::filesystem::file_size(archivePath), list.size() / 2);
    std::vector<std::string> listing = c.list;
    listing.push_back(archivePath);
    Finished shown = runProgram(listing, dir.path());
    EXPECT_NE(shown.out.find(c.method), std::string::npos) << shown.out;
    EXPECT_EQ(runProgram(a.test(archivePath), dir.path()).exitStatus, 0);
    EXPECT_TRUE(runProgram(a.extractAll(archivePath), dir.path()).out == list);
    EXPECT_EQ(runProgram({"lsar", "-t", archivePath}, dir.path()).exitStatus, 0);
  }
}

TEST(ArchiversTest, ReplaceAMemberOfTheSameNameInItsPlace) {
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "old list\r\n");
    std::string otherPath = dir.write("OTHER.TXT", "other\r\n");
    std::string archivePath = dir.file(std::string("MLIST") + a.ext);
    ASSERT_EQ(archive(a, dir, dir.file("MLIST"), listPath).exitStatus, 0);
    ASSERT_EQ(archive(a, dir, dir.file("MLIST"), otherPath).exitStatus, 0);
    const std::string newList = listingBytes();
    dir.write("MLIST.TXT", newList);

    Finished replaced = archive(a, dir, dir.file("MLIST"), listPath);
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;

    EXPECT_EQ(runProgram(a.test(archivePath), dir.path()).exitStatus, 0);
    EXPECT_EQ(lsarNames(dir, archivePath), (std::vector<std::string>{"MLIST.TXT", "OTHER.TXT"}));
    EXPECT_TRUE(runProgram(a.extractAll(archivePath), dir.path()).out == newList + "other\r\n");
  }
}

// A ZIP archive as another archiver writes it: a member stored with its
// sizes in a data descriptor after the data, and an archive comment.
std::string foreignZip(const std::string& otherText, const std::string& oldList) {
  auto le = [](std::string* s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  };
  struct Member {
    std::string name, data;
    bool descriptor;
  } members[] = {{"OTHER.TXT", otherText, true}, {"MLIST.TXT", oldList, false}};
  std::string zip, central;
  for (const Member& m : members) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                                                     static_cast<uInt>(m.data.size())));
    const uint32_t offset = static_cast<uint32_t>(zip.size());
    const uint32_t size = static_cast<uint32_t>(m.data.size());
    le(&zip, 0x04034b50, 4);
    le(&zip, 10, 2);
    le(&zip, m.descriptor ? 8 : 0, 2);
    le(&zip, 0, 2);  // stored
    le(&zip, 0x6000, 2);
    le(&zip, 0x1c4e, 2);
    le(&zip, m.descriptor ? 0 : crc, 4);
    le(&zip, m.descriptor ? 0 : size, 4);
    le(&zip, m.descriptor ? 0 : size, 4);
    le(&zip, static_cast<uint32_t>(m.name.size()), 2);
    le(&zip, 0, 2);
    zip += m.name + m.data;
    if (m.descriptor) {
      le(&zip, 0x08074b50, 4);
      le(&zip, crc, 4);
      le(&zip, size, 4);
      le(&zip, size, 4);
    }
    le(&central, 0x02014b50, 4);
    le(&central, 0x031e, 2);
    le(&central, 10, 2);
    le(&central, m.descriptor ? 8 : 0, 2);
    le(&central, 0, 2);
    le(&central, 0x6000, 2);
    le(&central, 0x1c4e, 2);
    le(&central, crc, 4);
    le(&central, size, 4);
    le(&central, size, 4);
    le(&central, static_cast<uint32_t>(m.name.size()), 2);
    for (int i = 0; i < 4; ++i) le(&central, 0, 2);  // extra, comment, disk, internal
    le(&central, 0644u << 16, 4);
    le(&central, offset, 4);
    central += m.name;
  }
  const std::string comment = "Oak Hollow Exchange";
  const uint32_t cdOffset = static_cast<uint32_t>(zip.size());
  zip += central;
  le(&zip, 0x06054b50, 4);
  le(&zip, 0, 4);
  le(&zip, 2, 2);
  le(&zip, 2, 2);
  le(&zip, static_cast<uint32_t>(central.size()), 4);
  le(&zip, cdOffset, 4);
  le(&zip, static_cast<uint32_t>(comment.size()), 2);
  return zip + comment;
}

// pkzip copies the members it keeps as they stand, data descriptor and
// all, and keeps the archive's comment.
TEST(ArchiversTest, PkzipKeepsAnotherArchiversMembersAsTheyStand) {
  TempDir dir;
  const std::string other = "other, stored by another archiver\r\n";
  const std::string old = foreignZip(other, "old list\r\n");
  dir.write("MLIST.ZIP", old);
  ASSERT_EQ(runProgram({"unzip", "-tq", dir.file("MLIST.ZIP")}, dir.path()).exitStatus, 0);
  const std::string newList = listingBytes();
  std::string listPath = dir.write("MLIST.TXT", newList);

  Finished replaced = archive(kArchivers[0], dir, dir.file("MLIST"), listPath);
  ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;

  const std::string archivePath = dir.file("MLIST.ZIP");
  Finished tested = runProgram({"unzip", "-tq", archivePath}, dir.path());
  EXPECT_EQ(tested.exitStatus, 0) << tested.out << tested.err;
  EXPECT_EQ(lsarNames(dir, archivePath), (std::vector<std::string>{"OTHER.TXT", "MLIST.TXT"}));
  EXPECT_TRUE(runProgram({"unzip", "-p", archivePath}, dir.path()).out == other + newList);
  const std::string now = dir.read("MLIST.ZIP");
  const size_t kept = old.find("PK\x07\x08") + 16;  // the first member through its descriptor
  EXPECT_EQ(now.substr(0, kept), old.substr(0, kept));
  EXPECT_EQ(now.substr(now.size() - 19), "Oak Hollow Exchange");
}

// A board kept by DOS: the command names MLIST and MLIST.TXT, the files are
// last night's mlist.<ext> and tonight's mlist.txt. The archive is updated in
// place and keeps one member for the list, under the name it had.
TEST(ArchiversTest, FindTheArchiveAndTheMemberInAnyLetterCase) {
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    dir.write("mlist.txt", "old list\r\n");
    dir.write("other.txt", "other\r\n");
    ASSERT_EQ(archive(a, dir, dir.file("mlist"), dir.file("mlist.txt")).exitStatus, 0);
    ASSERT_EQ(archive(a, dir, dir.file("mlist"), dir.file("other.txt")).exitStatus, 0);
    const std::string archivePath = dir.file("mlist" + lower(a.ext));
    const std::string newList = listingBytes();
    dir.write("mlist.txt", newList);

    Finished replaced = archive(a, dir, dir.file("MLIST"), dir.file("MLIST.TXT"));
    ASSERT_EQ(replaced.exitStatus, 0) << replaced.err;

    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"mlist.txt", "other.txt", "mlist" + lower(a.ext)}));
    EXPECT_EQ(runProgram(a.test(archivePath), dir.path()).exitStatus, 0);
    EXPECT_EQ(lsarNames(dir, archivePath), (std::vector<std::string>{"mlist.txt", "other.txt"}));
    EXPECT_TRUE(runProgram(a.extractAll(archivePath), dir.path()).out == newList + "other\r\n");

    // Two archives that differ only in case: which one is meant cannot be told.
    dir.write("Mlist" + lower(a.ext), "");
    Finished ambiguous = archive(a, dir, dir.file("MLIST"), dir.file("MLIST.TXT"));
    EXPECT_NE(ambiguous.exitStatus, 0);
    EXPECT_NE(ambiguous.err.find(": ambiguous: "), std::string::npos) << ambiguous.err;
  }
}

// An LZH header's first bytes must never read as another format's magic.
// With the old level-0 header, this file at this moment began 1F 9D, the
// mark of a compressed file, and extractors took the archive for one.
TEST(ArchiversTest, LzhArchivesAreNeverTakenForAnotherFormat) {
  const struct {
    int year, month, day, h, m, s;
    const char* shown;
  } stamps[] = {
      {1993, 2, 1, 0, 0, 2, "1993-02-01 00:00:02"},   // level 0 began 1F 9D
      {1993, 2, 1, 0, 7, 30, "1993-02-01 00:07:30"},  // level 0 began 1F 8B
      {1994, 12, 31, 23, 59, 59, "1994-12-31 23:59:58"},
  };
  const Archiver& lha = kArchivers[3];
  for (const auto& st : stamps) {
    SCOPED_TRACE(st.shown);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "list\r\n");
    setModified(listPath, st.year, st.month, st.day, st.h, st.m, st.s);
    ASSERT_EQ(archive(lha, dir, dir.file("MLIST"), listPath).exitStatus, 0);
    std::string archivePath = dir.file("MLIST.LZH");
    Finished kind = runProgram({"lsar", archivePath}, dir.path());
    EXPECT_EQ(kind.out.rfind(archivePath + ": LZH\n", 0), 0u) << kind.out;
    EXPECT_EQ(lsarNames(dir, archivePath), (std::vector<std::string>{"MLIST.TXT"}));
    EXPECT_EQ(lsarModified(dir, archivePath), st.shown);
    EXPECT_EQ(runProgram(lha.test(archivePath), dir.path()).exitStatus, 0);
    EXPECT_EQ(runProgram(lha.extractAll(archivePath), dir.path()).out, "list\r\n");
  }
}

TEST(ArchiversTest, FailuresNameTheFileAndLeaveTheArchiveAlone) {
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "list\r\n");
    std::string archivePath = dir.file(std::string("MLIST") + a.ext);
    ASSERT_EQ(archive(a, dir, dir.file("MLIST"), listPath).exitStatus, 0);
    const std::string before = dir.read(std::string("MLIST") + a.ext);
    const std::string prefix = std::string(a.program) + ": ";

    Finished missing = archive(a, dir, dir.file("MLIST"), dir.file("GONE.TXT"));
    EXPECT_NE(missing.exitStatus, 0);
    EXPECT_EQ(missing.err, prefix + dir.file("GONE.TXT") + ": No such file or directory\n");

    std::string nowhere = dir.file("no_dir/MLIST");
    Finished unwritable = archive(a, dir, nowhere, listPath);
    EXPECT_NE(unwritable.exitStatus, 0);
    EXPECT_EQ(unwritable.err.rfind(prefix + nowhere + a.ext + ": ", 0), 0u) << unwritable.err;
    EXPECT_NE(unwritable.err.find("No such file or directory\n"), std::string::npos) << unwritable.err;

    std::string junkPath = dir.write(std::string("JUNK") + a.ext, "not an archive\r\n");
    Finished junk = archive(a, dir, dir.file("JUNK"), listPath);
    EXPECT_NE(junk.exitStatus, 0);
    EXPECT_EQ(junk.err.rfind(prefix + junkPath + ": ", 0), 0u) << junk.err;
    EXPECT_EQ(std::count(junk.err.begin(), junk.err.end(), '\n'), 1);

    EXPECT_EQ(dir.read(std::string("MLIST") + a.ext), before);
    EXPECT_EQ(dir.read(std::string("JUNK") + a.ext), "not an archive\r\n");
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"MLIST.TXT", std::string("MLIST") + a.ext,
                                                   std::string("JUNK") + a.ext}));
  }
}

// A link planted under the name of the archiver's temporary is never
// written through: the archiver refuses (kel_lst names the temporary in
// its journal, so one of its own never stands there), and the archive is
// not made.
TEST(ArchiversTest, ALinkPlantedAtTheTemporaryIsNotFollowed) {
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "list\r\n");
    std::string victim = dir.write("victim", "not the archive's\n");
    std::string archivePath = dir.file(std::string("MLIST") + a.ext);
    ASSERT_EQ(symlink(victim.c_str(), (archivePath + ".kel-tmp").c_str()), 0);
    Finished planted = archive(a, dir, dir.file("MLIST"), listPath);
    EXPECT_EQ(planted.exitStatus, 1);
    EXPECT_NE(planted.err.find("File exists"), std::string::npos) << planted.err;
    EXPECT_EQ(dir.read("victim"), "not the archive's\n");
    EXPECT_FALSE(std::filesystem::exists(archivePath));
  }
}

// An archive linked into a download area stays a link: the file it names
// is replaced and keeps its permissions.
TEST(ArchiversTest, AnArchiveThatIsALinkIsWrittenThrough) {
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "list\r\n");
    std::filesystem::create_directory(dir.file("files"));
    const std::string name = std::string("MLIST") + a.ext;
    ASSERT_EQ(archive(a, dir, dir.file("files/MLIST"), listPath).exitStatus, 0);
    ASSERT_EQ(chmod(dir.file("files/" + name).c_str(), 0640), 0);
    std::filesystem::create_symlink("files/" + name, dir.file(name));
    dir.write("MLIST.TXT", listingBytes());

    Finished again = archive(a, dir, dir.file("MLIST"), listPath);
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(std::filesystem::read_symlink(dir.file(name)), "files/" + name);
    struct stat st;
    ASSERT_EQ(stat(dir.file("files/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(runProgram(a.extractAll(dir.file(name)), dir.path()).out == listingBytes());
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"MLIST.TXT", "files", name}));
    EXPECT_EQ(testing::listDir(dir.file("files")), std::vector<std::string>{name});
  }
}

// SIGTERM at moments spread over the archiver's work: it ends before its
// temporary is made, or once the new archive is in place. Never is a
// temporary left, nor the archive anything but last night's or tonight's.
TEST(ArchiversTest, ATerminationSignalLeavesNoTemporary) {
  std::string big;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "F" + std::to_string(i * 7919 % 100000) + ".ZIP  " + std::to_string(i);
    line.resize(79, ' ');
    big += line + "\r\n";
  }
  for (const Archiver& a : kArchivers) {
    SCOPED_TRACE(a.program);
    TempDir dir;
    std::string listPath = dir.write("MLIST.TXT", "last night's\r\n");
    const std::string name = std::string("MLIST") + a.ext;
    ASSERT_EQ(archive(a, dir, dir.file("MLIST"), listPath).exitStatus, 0);
    const std::string lastNight = dir.read(name);
    dir.write("MLIST.TXT", big);
    std::vector<std::string> argv = {helper(a.program)};
    if (*a.verb) argv.push_back(a.verb);
    argv.insert(argv.end(), {dir.file("MLIST"), listPath});
    // How long a whole run takes, to spread the signals over it.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runProgram(argv, dir.path()).exitStatus, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    const std::string tonight = dir.read(name);
    int ended = 0;
    // The temporary lives at the end, once the member is compressed: the
    // steps crowd there.
    for (int step = 0; step <= 24; ++step) {
      dir.write(name, lastNight);
      pid_t pid = fork();
      if (pid == 0) {
        std::vector<char*> args;
        for (std::string& w : argv) args.push_back(w.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
      }
      std::this_thread::sleep_for(step < 4 ? whole * step / 8 : whole / 2 + whole * (step - 4) / 40);
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      if (WIFSIGNALED(status)) ++ended;
      const std::string now = dir.read(name);
      EXPECT_TRUE(now == lastNight || now == tonight) << "step " << step;
      EXPECT_EQ(filesIn(dir), (std::set<std::string>{"MLIST.TXT", name})) << "step " << step;
    }
    EXPECT_GT(ended, 0) << "no signal came while it worked";
  }
}

// ARC's name field holds twelve characters: longer names are cut to eight
// before the last dot and three after it.
TEST(ArchiversTest, ArcCutsLongNamesTheDosWay) {
  struct NameCase {
    const char* file;
    const char* stored;
  } cases[] = {
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"masterlist.txt", "masterli.txt"},
      {"files.listing", "files.lis"},
      {"ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
  };
  for (const char* program : {"pkarc", "pak"}) {
    const Archiver& a = *std::find_if(std::begin(kArchivers), std::end(kArchivers),
                                      [&](const Archiver& x) { return std::string(x.program) == program; });
    for (const NameCase& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.file);
      TempDir dir;
      std::string path = dir.write(c.file, "data\r\n");
      ASSERT_EQ(archive(a, dir, dir.file("X"), path).exitStatus, 0);
      EXPECT_EQ(lsarNames(dir, dir.file(std::string("X") + a.ext)), std::vector<std::string>{c.stored});
    }
  }
}

}  // namespace
}  // namespace kel::testing
