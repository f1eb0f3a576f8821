// The members an archive holds, from its headers: archives our archivers
// write, headers of the other kinds DOS programs wrote, and files that are
// no such archive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packaging/archive_members.h"
#include "support/archive_bytes.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

using testing::arcMember;
using testing::crc16Of;
using testing::crc32Of;
using testing::kArcEnd;
using testing::lzhMember;
using testing::TempDir;
using testing::zipArchive;

// The returned reader keeps a reference to the string, so the string must outlive it; a temporary
// lasts just to the end of the full expression that makes the call.
ArchiveBytes bytesOf(const std::string& archive) {
  // A read that runs past the end hands back the bytes there are, and one that starts at or past
  // it an empty string, still with true. A cut archive therefore shows as a short read, not as a
  // read error.
  return [&archive](uint64_t offset, size_t n, std::string* out, std::string*) {
    *out = offset < archive.size() ? archive.substr(offset, n) : std::string();
    return true;
  };
}

TEST(ArchiveMembers, HeadersOfEveryKindGiveNamesSizesAndChecksums) {
  const std::string data = "tonight's list\r\n";
  // ARC, PAK and LZH headers carry a CRC-16 and ZIP a CRC-32, so the same two members need two
  // expected lists.
  const std::vector<ArchiveMember> two = {{"MLIST.TXT", data.size(), crc16Of(data)},
                                          {"OTHER", 3, crc16Of("abc")}};
  const std::vector<ArchiveMember> twoZip = {{"MLIST.TXT", data.size(), crc32Of(data)},
                                             {"OTHER", 3, crc32Of("abc")}};
  struct Case {
    const char* what;
    char letter;
    std::string bytes;
    std::vector<ArchiveMember> members;
    // The whole message, or "" when the listing must succeed; the expected return value is taken
    // from it too.
    const char* error;
  };
  // An ARC header takes at most 29 bytes, so 40 bytes of the first member reach into its data,
  // while 20 bytes of the other end inside the header. The text given as a ZIP is doubled to 32
  // bytes, which leaves room for an end record of 22.
  const Case cases[] = {
      {"ARC, with the end mark", 'a', arcMember("MLIST.TXT", data) + arcMember("OTHER", "abc") + kArcEnd,
       two, ""},
      {"ARC without the end mark", 'a', arcMember("MLIST.TXT", data) + arcMember("OTHER", "abc"), two, ""},
      {"ARC method 1", 'a', arcMember("MLIST.TXT", data, 1) + arcMember("OTHER", "abc", 1), two, ""},
      {"PAK is laid out as ARC", 'p', arcMember("MLIST.TXT", data) + arcMember("OTHER", "abc"), two, ""},
      {"ARC holding nothing", 'a', kArcEnd, {}, ""},
      {"ZIP of stored members", 'z', zipArchive({{"MLIST.TXT", data}, {"OTHER", "abc"}}), twoZip, ""},
      {"ZIP holding nothing", 'z', zipArchive({}), {}, ""},
      {"ARC cut short in a member", 'a', (arcMember("MLIST.TXT", data)).substr(0, 40), {}, "cut short"},
      {"ARC cut short in a header", 'a', arcMember("OTHER", "abc").substr(0, 20), {}, "cut short"},
      {"ARC empty", 'a', "", {}, "empty"},
      {"ARC that is text", 'a', data, {}, "not an ARC archive"},
      {"LZH level 0", 'l', lzhMember("MLIST.TXT", data, 0) + lzhMember("OTHER", "abc", 0) + '\0', two, ""},
      {"LZH level 1", 'l', lzhMember("MLIST.TXT", data, 1) + lzhMember("OTHER", "abc", 1) + '\0', two, ""},
      {"LZH level 2", 'l', lzhMember("MLIST.TXT", data, 2) + lzhMember("OTHER", "abc", 2), two, ""},
      {"LZH: the original size, not the packed one", 'l', lzhMember("MLIST.TXT", "xy", 2, 40035),
       {{"MLIST.TXT", 40035, crc16Of("xy")}}, ""},
      {"LZH cut short", 'l', lzhMember("MLIST.TXT", data, 2).substr(0, 30), {}, "cut short"},
      {"LZH that is an ARC", 'l', arcMember("MLIST.TXT", data), {}, "not an LZH archive"},
      {"LZH empty", 'l', "", {}, "empty"},
      {"ZIP empty", 'z', "", {}, "empty"},
      {"ZIP that is text", 'z', data + data, {}, "not a ZIP archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArchiveMember> members;
    std::string err;
    bool ok = false;
    // A row whose letter fits none of the three branches leaves ok false and err empty, and so
    // fails one of the checks below whichever error it expects.
    if (c.letter == 'z') ok = listZipMembers(bytesOf(c.bytes), c.bytes.size(), &members, &err);
    if (c.letter == 'a' || c.letter == 'p') ok = listArcMembers(bytesOf(c.bytes), c.bytes.size(), &members, &err);
    if (c.letter == 'l') ok = listLzhMembers(bytesOf(c.bytes), c.bytes.size(), &members, &err);
    EXPECT_EQ(ok, !*c.error) << err;
    EXPECT_EQ(err, c.error);
    // What a failed listing leaves in members is not compared.
    if (ok) {
      EXPECT_EQ(members, c.members);
    }
  }
}

// What our archivers write, read back from the file; a ZIP's end record
// found behind a comment.
TEST(ArchiveMembers, ArchivesOurArchiversWrite) {
  TempDir dir;
  std::string list(40035, 'x');
  for (size_t i = 0; i < list.size(); i += 80) list[i] = '\n';
  dir.write("MLIST.TXT", list);
  dir.write("OTHER.TXT", "abc");
  // The verb carries its own trailing space, because the command puts nothing between it and the
  // archive's name; pkzip takes none.
  const struct {
    char letter;
    const char* program;
    const char* verb;
    const char* ext;
  } archivers[] = {{'z', "pkzip", "", "ZIP"}, {'a', "pkarc", "a ", "ARC"}, {'l', "lha", "a ", "LZH"},
                   {'p', "pak", "a ", "PAK"}};
  for (const auto& a : archivers) {
    SCOPED_TRACE(a.program);
    // Each archiver runs twice on the same archive, so the second run has to add to what the first
    // made. OTHER.TXT goes first, which is why MLIST.TXT is looked for at members[1].
    for (const char* member : {"OTHER.TXT", "MLIST.TXT"}) {
      // The cd lets the archiver see bare file names, and the && makes a failed cd fail the whole
      // command.
      const std::string command = "cd " + dir.path() + " && " + KEL_HELPER_DIR + "/" + a.program + " " +
                                  a.verb + "MLIST " + member;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<ArchiveMember> members;
    std::string err;
    ASSERT_TRUE(listArchiveMembers(a.letter, dir.file(std::string("MLIST.") + a.ext), &members, &err)) << err;
    const bool zip = a.letter == 'z';
    const uint32_t crc = zip ? crc32Of(list) : crc16Of(list);
    EXPECT_EQ(members, (std::vector<ArchiveMember>{{"OTHER.TXT", 3, zip ? crc32Of("abc") : crc16Of("abc")},
                                                   {"MLIST.TXT", 40035, crc}}));
    // The name matches in any case, and the result points into members itself, not to a copy.
    EXPECT_EQ(findMember(members, "mlist.txt", 40035, crc), &members[1]);
    EXPECT_EQ(findMember(members, "MLIST.TXT", 40034, crc), nullptr);
    EXPECT_EQ(findMember(members, "MLIST.TX", 40035, crc), nullptr);
    // Of the size but of other bytes: named as the one that differs.
    const ArchiveMember* other = nullptr;
    // Flipping the lowest bit gives a checksum sure to differ while name and size still match.
    EXPECT_EQ(findMember(members, "MLIST.TXT", 40035, crc ^ 1, &other), nullptr);
    EXPECT_EQ(other, &members[1]);
    // What the run says of it, from the file.
    const std::string archive = dir.file(std::string("MLIST.") + a.ext);
    // Size and checksum come from the file named last. With OTHER.TXT there, a member MLIST.TXT of
    // 3 bytes is sought, and the archive's has 40035.
    EXPECT_EQ(memberMissing(a.letter, archive, "MLIST", "MLIST.TXT", dir.file("MLIST.TXT")), "");
    EXPECT_EQ(memberMissing(a.letter, archive, "MLIST", "MLIST.TXT", dir.file("OTHER.TXT")),
              "\"MLIST\" holds no MLIST.TXT of 3 bytes");
  }
  // A comment after the end record of 100 bytes.
  std::string zip = dir.read("MLIST.ZIP");
  // The end record's last two bytes hold the comment's length, low byte first, so this says 100
  // and must agree with the bytes appended next.
  zip[zip.size() - 2] = 100;
  zip += std::string(100, 'c');
  std::vector<ArchiveMember> members;
  std::string err;
  ASSERT_TRUE(listZipMembers(bytesOf(zip), zip.size(), &members, &err)) << err;
  EXPECT_EQ(members.size(), 2u);
  // An end record cut off, or one that tells of more entries than there are.
  zip = dir.read("MLIST.ZIP");
  members.clear();
  EXPECT_FALSE(listZipMembers(bytesOf(zip.substr(0, zip.size() - 22)), zip.size() - 22, &members, &err));
  EXPECT_EQ(err, "not a ZIP archive");
  // The end record is the last 22 bytes, so 12 from the end is its offset 10, the low byte of the
  // total entry count.
  zip[zip.size() - 12] = 3;  // three entries said, two there
  EXPECT_FALSE(listZipMembers(bytesOf(zip), zip.size(), &members, &err));
  EXPECT_EQ(err, "its central directory is cut short");
  // Not a regular file.
  EXPECT_FALSE(listArchiveMembers('z', dir.path(), &members, &err));
  EXPECT_EQ(err, "not a regular file");
}

TEST(ArchiveMembers, ALongNameIsFoundByItsDosForm) {
  // MASTERLIST has ten letters and its 8.3 form keeps the first eight, MASTERLI. Either side may
  // hold the short form, but size, checksum and extension must still agree.
  const std::vector<ArchiveMember> members = {{"MASTERLI.TXT", 12, 7}};
  const std::vector<ArchiveMember> asSet = {{"MASTERLIST.TXT", 12, 7}};
  EXPECT_TRUE(findMember(members, "masterlist.txt", 12, 7));
  EXPECT_TRUE(findMember({{"masterlist.txt", 12, 7}}, "MASTERLIST.TXT", 12, 7));
  EXPECT_FALSE(findMember(members, "masterlist.txt", 13, 7));
  EXPECT_FALSE(findMember(members, "masterlist.txt", 12, 8));
  // The setting as written stored, the file found by its 8.3 form listed.
  EXPECT_TRUE(findMember(asSet, "masterli.txt", 12, 7));
  EXPECT_FALSE(findMember(asSet, "masterli.doc", 12, 7));
}

// The list's checksum, read in blocks: the same as of its bytes at once,
// across the blocks' edges; a list that cannot be read says why.
TEST(ArchiveMembers, AFilesChecksumCarriesAcrossItsBlocks) {
  TempDir dir;
  // 3 MiB and 7 bytes: the odd length makes the last block a partial one for any even block size.
  std::string list((3 << 20) + 7, '\0');
  // The product is shifted before the cast keeps its low eight bits: places 1, 2 and 3 give 16, 32
  // and 49.
  for (size_t i = 0; i < list.size(); ++i) list[i] = static_cast<char>(i * 131 >> 3);
  dir.write("MLIST.TXT", list);
  for (const char letter : {'z', 'a', 'l', 'p'}) {
    SCOPED_TRACE(letter);
    uint64_t size = 0;
    uint32_t checksum = 0;
    std::string err;
    ASSERT_TRUE(fileChecksum(letter, dir.file("MLIST.TXT"), &size, &checksum, &err)) << err;
    EXPECT_EQ(size, list.size());
    EXPECT_EQ(checksum, letter == 'z' ? crc32Of(list) : crc16Of(list));
    // No bytes leave a start of 0 at 0, for the CRC-32 as for the CRC-16.
    EXPECT_EQ(memberChecksum(letter, 0, ""), 0u);
    EXPECT_FALSE(fileChecksum(letter, dir.file("NONE.TXT"), &size, &checksum, &err));
    EXPECT_EQ(err, "No such file or directory");
  }
}

}  // namespace
}  // namespace kel
