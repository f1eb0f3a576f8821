// What an archive holds, read from its headers alone (nothing is
// extracted): after an archiver says it succeeded, the run looks whether
// tonight's list really went in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// One member: its name as stored, its size before compression and the
// checksum of those bytes its headers keep (ZIP: CRC-32; ARC, PAK and LZH:
// CRC-16).
struct ArchiveMember {
  std::string name;
  uint64_t size = 0;
  uint32_t checksum = 0;
  friend bool operator==(const ArchiveMember&, const ArchiveMember&) = default;
};

// The checksum the format `letter` selects keeps of a member's bytes:
// ZIP's CRC-32, or the CRC-16 of ARC, PAK and LZH (polynomial 0xA001
// reflected, from 0). `crc` carries on from the bytes before `data`.
uint32_t memberChecksum(char letter, uint32_t crc, std::string_view data);

// The size and checksum (for `letter`) of the file `path`, read in large
// blocks. False with the reason in *err when it cannot be read.
bool fileChecksum(char letter, const std::string& path, uint64_t* size, uint32_t* checksum,
                  std::string* err);

// Reads `n` bytes at `offset` into *out; fewer (or none) at the end of the
// archive; false on a read error, with the reason in *err.
using ArchiveBytes = std::function<bool(uint64_t offset, size_t n, std::string* out, std::string* err)>;

// The members of an archive of the format the compression letter selects
// ('z' ZIP, 'a' ARC, 'l' LZH, 'p' PAK, which is laid out as ARC). False
// with the reason in *err when the bytes are not such an archive: empty,
// cut short, or another kind of file.
bool listZipMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err);
bool listArcMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err);
bool listLzhMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err);

// The members of the archive file `path`, of the format `letter` selects.
bool listArchiveMembers(char letter, const std::string& path, std::vector<ArchiveMember>* members,
                        std::string* err);

// The member of `members` named `fileName` in any letter case (or by the
// DOS 8.3 form an archiver of DOS makes of a longer name) whose size is
// `size` and whose checksum is `checksum`; when there is none, nullptr, and
// *sameSize (when given) the one of that name and size whose checksum
// differs, or nullptr.
const ArchiveMember* findMember(const std::vector<ArchiveMember>& members, std::string_view fileName,
                                uint64_t size, uint32_t checksum,
                                const ArchiveMember** sameSize = nullptr);

// Empty when the archive `archivePath` (of the format `letter` selects)
// holds a member `listName` (the name the archiver was given, its last
// component) of the bytes of the file `listPath`, by size and checksum;
// otherwise what it lacks, "\"MLIST.ZIP\" holds no MLIST.TXT of 40,035
// bytes", with the archive named as `archiveName` (and, when a member of
// that name and size has other bytes, its checksum after a semicolon).
// The list's bytes as read for that check: the size and checksum, or why
// it could not be read (`reason` not empty).
struct ListChecksum {
  uint64_t size = 0;
  uint32_t checksum = 0;
  std::string reason;
};
ListChecksum listChecksum(char letter, const std::string& listPath);
// The same with the list read beforehand (`tonight`); the list is still
// looked for at `listPath`: one the archiver moved away is not looked for.
std::string memberMissing(char letter, const std::string& archivePath, const std::string& archiveName,
                          const std::string& listName, const std::string& listPath,
                          const ListChecksum& tonight);
std::string memberMissing(char letter, const std::string& archivePath, const std::string& archiveName,
                          const std::string& listName, const std::string& listPath);

}  // namespace kel
