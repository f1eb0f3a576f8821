/*
 * Turns command words into names and names into paths, reads members and archives whole into
 * memory, and puts finished archive bytes in place of the old file. Both readers go through
 * readAll, which leaves its reason in errno for them to put into words. The stamp, CRC and
 * little-endian helpers work on values alone, apart from a CRC table built once.
 */
#include "archive_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_names.h"
#include "platform/file_ops.h"
#include "platform/replace_file.h"
#include "platform/signals.h"

namespace kel {

std::vector<std::string> archiverWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string_view w = argv[i];
    // An empty word gives npos as well, so it is dropped like one made of blanks.
    if (w.find_first_not_of(' ') == std::string_view::npos) continue;
    words.emplace_back(w);
  }
  return words;
}

bool findFile(const std::string& name, std::string* path, std::string* err) {
  ResolvedName r = NameResolver().resolve(name);
  if (!r.ok()) {
    *err = r.error;
    return false;
  }
  *path = r.path;
  return true;
}

bool sameMemberName(std::string_view a, std::string_view b) { return equalsIgnoringCase(a, b); }

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

DosStamp dosStampOf(time_t t) {
  struct tm tm {};
  // tm_year counts from 1900, so 80 is 1980. The floor has month 1 and day 1 because those DOS
  // fields do not start at 0.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return DosStamp{(0 << 9) | (1 << 5) | 1, 0};
  if (tm.tm_year > 207) return DosStamp{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};
  DosStamp s;
  // 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F; tm_mon counts from 0.
  s.date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  s.time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return s;
}

namespace {

// Reads all of fd into *out; false with errno set on failure.
bool readAll(int fd, std::string* out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  out->clear();
  // The extra byte keeps the first read from asking for 0 bytes when the size is given as 0; its
  // result would pass for the end of the file.
  size_t room = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 1 << 16;
  size_t used = 0;
  for (;;) {
    if (out->size() < used + room) out->resize(used + room);
    ssize_t n = read(fd, out->data() + used, out->size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    room = 1 << 16;
  }
  // Drops the room that was made but not filled.
  out->resize(used);
  return true;
}

}  // namespace

bool readMemberFile(const std::string& path, MemberFile* out, std::string* err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !readAll(fd, &out->data)) {
    *err = systemReason(errno);
    // The reason is taken first, since close may change errno.
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  out->modified = st.st_mtime;
  return true;
}

bool readExistingArchive(const std::string& path, std::string* bytes, bool* exists,
                         std::string* err) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Only ENOENT counts as no archive yet; another open error, such as a denied permission, is a
  // failure, so an existing archive is not taken for an empty one.
  if (fd < 0 && errno == ENOENT) {
    *exists = false;
    bytes->clear();
    return true;
  }
  *exists = true;
  if (fd < 0 || !readAll(fd, bytes)) {
    *err = systemReason(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

ScopedFd::~ScopedFd() {
  if (fd_ >= 0) close(fd_);
}

bool replaceArchive(const std::string& name, std::string_view bytes, std::string* err) {
  // A termination signal that comes while the archive's temporary is
  // written takes effect once it is renamed into place or removed, so that
  // none is ever left behind.
  SignalsHeld held;
  // An archive linked into a download area stays linked: the file the link
  // names is replaced, keeping its permissions (and, for root, its owner).
  ReplaceFile file;
  // `file` was declared after `held`, so it is destroyed first, while signals are still held.
  return file.begin(name, err) && file.write(bytes, err) && file.commit(err);
}

uint16_t crc16(const char* p, size_t n) {
  static const auto table = [] {
    struct T {
      uint16_t v[256];
    } t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      // One step per bit, low bit first: entry 1 goes 0xA001, 0xF001 and on to 0xC0C1.
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0xA001 : c >> 1;
      t.v[i] = static_cast<uint16_t>(c);
    }
    return t;
  }();
  unsigned crc = 0;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table.v[(crc ^ static_cast<unsigned char>(p[i])) & 0xFF];
  return static_cast<uint16_t>(crc);
}

void putLe16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void putLe32(std::string* out, uint32_t v) {
  putLe16(out, static_cast<uint16_t>(v & 0xFFFF));
  putLe16(out, static_cast<uint16_t>(v >> 16));
}

uint32_t getLe16(std::string_view s, size_t at) {
  // The casts stop a byte such as 0x90 from being sign-extended over the high bits. The caller
  // makes sure that at + 1 is inside `s`.
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

uint32_t getLe32(std::string_view s, size_t at) {
  return getLe16(s, at) | getLe16(s, at + 2) << 16;
}

int reportFailure(const char* program, const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", program, name.c_str(), reason.c_str());
  return 1;
}

int reportOutOfMemory(const char* program, const char* upperExt, int argc, char** argv) {
  // The command line was checked first: its last two words are the archive
  // and the file.
  std::vector<std::string> words = archiverWords(argc, argv);
  // With fewer than two words, the index size() - 2 below would wrap around.
  if (words.size() < 2) return reportFailure(program, "the archive", "out of memory");
  return reportFailure(program, words.back(),
                       "out of memory adding it to " + withExtension(words[words.size() - 2], upperExt));
}

}  // namespace kel
