// What the stand-in archivers share: their command line, the member's
// bytes and DOS stamp, the CRC-16 of ARC and LZH, and writing the archive
// beside itself and renaming it into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// The arguments with blank ones dropped, so a command text with doubled or
// trailing blanks reads the same. A word keeps its blanks: the shell split
// the text, and a blank left in a word was quoted, part of a name
// (" LIST.TXT").
std::vector<std::string> archiverWords(int argc, char** argv);

// The file `name` stands for, found the way kel_lst finds the board's files:
// as written, else the one entry whose name differs only in letter case (a
// board kept by DOS has last night's MLIST.ZIP as mlist.zip), else as
// written. False with the reason when several entries match.
bool findFile(const std::string& name, std::string* path, std::string* err);

// True when two member names differ at most in letter case: DOS archivers
// kept one member per name in any case.
bool sameMemberName(std::string_view a, std::string_view b);

// The last component of a path.
std::string baseName(const std::string& path);

struct DosStamp {
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
};
// Local time; moments before 1980 or after 2107 are held at those limits.
DosStamp dosStampOf(time_t t);

struct MemberFile {
  std::string data;
  time_t modified = 0;
};
// Reads a whole regular file.
bool readMemberFile(const std::string& path, MemberFile* out, std::string* err);

// Reads an archive that may not exist yet (*exists false, no error).
bool readExistingArchive(const std::string& path, std::string* bytes, bool* exists,
                         std::string* err);

// A descriptor closed when it goes out of scope (-1: none).
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd();
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes `bytes` to a temporary beside `path` (ReplaceFile: fsynced, never
// opened through a link; kel_lst names it in its journal before it starts
// the archiver) and renames it over `path`, so the old archive stays whole
// until the new one is complete. A `path` that is a
// symbolic link is written through: the file it names is replaced, with
// its permissions (and, when run as root, its owner).
bool replaceArchive(const std::string& path, std::string_view bytes, std::string* err);

// CRC-16 with polynomial 0xA001 (reflected 0x8005), starting at 0.
uint16_t crc16(const char* p, size_t n);

void putLe16(std::string* out, uint16_t v);
void putLe32(std::string* out, uint32_t v);
uint32_t getLe16(std::string_view s, size_t at);
uint32_t getLe32(std::string_view s, size_t at);

// One line on standard error: "<program>: <name>: <reason>". Returns 1.
int reportFailure(const char* program, const std::string& name, const std::string& reason);

// The line for an archiver that ran out of memory (the memory back once
// given up): "pkzip: MLIST.TXT: out of memory adding it to MLIST.ZIP".
// Returns 1.
int reportOutOfMemory(const char* program, const char* upperExt, int argc, char** argv);

}  // namespace kel
