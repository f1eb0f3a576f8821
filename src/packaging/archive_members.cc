/*
 * Checks that a given file went into a ZIP, ARC or LZH archive, by comparing name, size and
 * checksum with what the archive's headers say. memberMissing ties the parts together: it takes
 * the list's ListChecksum, has listArchiveMembers open the archive and pick a parser by letter,
 * asks findMember for a match, and words what is lacking. The parsers reach the bytes through an
 * ArchiveBytes callback, where a short read means the end of the archive, and expect an empty
 * vector to fill. finishRun may compute the checksum on a second thread; there is no mutable
 * global state here to guard.
 */
#include "packaging/archive_members.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>

#include "documents/count_format.h"
#include "platform/dos_names.h"
#include "platform/file_ops.h"
#include "text/message_text.h"

namespace kel {

namespace {

// Reads a little-endian number of up to 8 bytes, starting from its last byte: 34 12 gives 0x1234.
// There is no bounds check, so the caller must first make sure that `at + bytes` lies within `b`.
uint64_t le(std::string_view b, size_t at, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = bytes; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Reads exactly `n` bytes at `offset`; false (with *err) when the archive
// ends first or the read fails.
bool readExactly(const ArchiveBytes& read, uint64_t offset, size_t n, std::string* out,
                 std::string* err) {
  // The callback reports success even when the archive ends early, so the length has to be
  // compared as well before le() may index into the bytes.
  if (!read(offset, n, out, err)) return false;
  if (out->size() < n) {
    *err = "cut short";
    return false;
  }
  return true;
}

// The CRC-16 of ARC and LZH, a byte at a time from a table.
constexpr std::array<uint16_t, 256> kCrc16Table = [] {
  // Entry i is the CRC of the single byte i, shifted out lowest bit first. For 0x80, seven shifts
  // leave 1 and the eighth gives 0xA001, so that is entry 128.
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}();

// Written as le() returns them: 0x06054b50 stands in the file as the bytes 50 4B 05 06.
constexpr uint32_t kZipEnd = 0x06054b50, kZip64End = 0x06064b50, kZip64Locator = 0x07064b50,
                   kZipEntry = 0x02014b50;

}  // namespace

bool listZipMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err) {
  // The end record stands within the last 22 + 65,535 bytes (its comment).
  const uint64_t tailSize = size < 22 + 65535 ? size : 22 + 65535;
  std::string tail;
  if (size < 22) {
    *err = size == 0 ? "empty" : "not a ZIP archive";
    return false;
  }
  if (!readExactly(read, size - tailSize, tailSize, &tail, err)) return false;
  // The size check above keeps this from wrapping. The loop lowers `at` before using it, so the
  // first place tried is 22 bytes before the end, where the record stands when it has no comment:
  // in a tail of 100 bytes, 78.
  size_t at = tail.size() - 22 + 1;
  bool found = false;
  while (at-- > 0) {
    // The signature alone could also turn up inside other data, so the comment length at offset 20
    // must fit in the tail too. Searching backwards takes the last record that passes.
    if (le(tail, at, 4) == kZipEnd && at + 22 + le(tail, at + 20, 2) <= tail.size()) {
      found = true;
      break;
    }
  }
  if (!found) {
    *err = "not a ZIP archive";
    return false;
  }
  // The total number of entries, then the size and the offset of the central directory. A field
  // with all its bits set means that the value did not fit and stands in the ZIP64 record.
  uint64_t entries = le(tail, at + 10, 2), cdSize = le(tail, at + 12, 4), cdOffset = le(tail, at + 16, 4);
  if (entries == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
    // ZIP64: a locator just before the end record gives the larger one.
    const uint64_t endAt = size - tailSize + at;
    std::string locator, end64;
    // The locator is 20 bytes long and ends where the end record begins; testing `endAt` first
    // keeps the subtraction from wrapping. Its bytes 8 to 15 give the offset of the ZIP64 end
    // record, of which the first 56 bytes are enough here.
    if (endAt < 20 || !readExactly(read, endAt - 20, 20, &locator, err) ||
        le(locator, 0, 4) != kZip64Locator ||
        !readExactly(read, le(locator, 8, 8), 56, &end64, err) || le(end64, 0, 4) != kZip64End) {
      *err = "not a ZIP archive";
      return false;
    }
    entries = le(end64, 32, 8);
    cdSize = le(end64, 40, 8);
    cdOffset = le(end64, 48, 8);
  }
  std::string cd;
  // Compared by subtraction, since the sum of two 64-bit values from the file could wrap. In an
  // archive of 100 bytes, offset 90 leaves room for 10, so a directory of 20 is refused before
  // anything is allocated for it.
  if (cdOffset > size || cdSize > size - cdOffset || !readExactly(read, cdOffset, cdSize, &cd, err)) {
    *err = "its central directory is cut short";
    return false;
  }
  size_t pos = 0;
  // The count comes from the file, but a huge one cannot keep the loop running: each entry has to
  // find at least 46 more bytes in `cd`.
  for (uint64_t i = 0; i < entries; ++i) {
    if (cd.size() - pos < 46 || le(cd, pos, 4) != kZipEntry) {
      *err = "its central directory is cut short";
      return false;
    }
    const size_t nameLength = le(cd, pos + 28, 2), extraLength = le(cd, pos + 30, 2),
                 commentLength = le(cd, pos + 32, 2);
    // `pos` moves on only after this check, so it stays within `cd` and the subtractions here and
    // at the top of the loop cannot wrap.
    if (cd.size() - pos - 46 < nameLength + extraLength + commentLength) {
      *err = "its central directory is cut short";
      return false;
    }
    ArchiveMember m;
    m.name = cd.substr(pos + 46, nameLength);
    m.size = le(cd, pos + 24, 4);
    m.checksum = static_cast<uint32_t>(le(cd, pos + 16, 4));
    if (m.size == 0xFFFFFFFF) {
      // The ZIP64 extra field holds the size first.
      for (size_t x = pos + 46 + nameLength, end = x + extraLength; x + 4 <= end;) {
        const size_t length = le(cd, x + 2, 2);
        if (le(cd, x, 2) == 1 && length >= 8 && x + 4 + 8 <= end) {
          m.size = le(cd, x + 4, 8);
          break;
        }
        x += 4 + length;
      }
    }
    members->push_back(std::move(m));
    pos += 46 + nameLength + extraLength + commentLength;
  }
  // The entries must fill the directory exactly. A count that is too small leaves bytes over and
  // fails here; one that is too large fails inside the loop.
  if (pos != cd.size()) {
    *err = "its central directory is cut short";
    return false;
  }
  return true;
}

bool listArcMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err) {
  constexpr size_t kNameField = 13;
  uint64_t pos = 0;
  std::string h;
  while (pos < size) {
    // Not readExactly: the end mark is only two bytes long and a method 1 header 25, so fewer than
    // 29 bytes may rightly be left.
    if (!read(pos, 29, &h, err)) return false;
    if (static_cast<unsigned char>(h[0]) != 0x1A || h.size() < 2) {
      *err = "not an ARC archive";
      return false;
    }
    const unsigned method = static_cast<unsigned char>(h[1]);
    // The end mark. An archive with nothing before it is still a valid one without members, so
    // findMember is what then reports the list as lacking.
    if (method == 0) return true;
    const size_t header = method == 1 ? 25 : 29;  // method 1 keeps no original size
    if (h.size() < header) {
      *err = "cut short";
      return false;
    }
    const uint64_t packed = le(h, 15, 4);
    std::string_view field = std::string_view(h).substr(2, kNameField);
    // The name ends at its NUL, or fills all 13 bytes when there is none. Method 1 data is stored
    // as it is, so its packed size is also the original size.
    members->push_back({std::string(field.substr(0, field.find('\0'))),
                        method == 1 ? packed : le(h, 25, 4), static_cast<uint32_t>(le(h, 23, 2))});
    // The next header follows the packed data directly: a 29-byte header at 0 with 1,000 packed
    // bytes puts it at 1,029.
    pos += header + packed;
  }
  // Going past the end means that the last member's data is incomplete, even though its header
  // could be read.
  if (pos > size || members->empty()) {
    *err = size == 0 ? "empty" : "cut short";
    return false;
  }
  return true;  // it ended at a member's end, without the end mark
}

bool listLzhMembers(const ArchiveBytes& read, uint64_t size, std::vector<ArchiveMember>* members,
                    std::string* err) {
  uint64_t pos = 0;
  std::string h, ext;
  while (pos < size) {
    if (!read(pos, 24, &h, err)) return false;
    if (h[0] == '\0') return true;  // the end mark
    // The method, as "-lh5-".
    if (h.size() < 22 || h[2] != '-' || h[3] != 'l' || h[6] != '-') {
      *err = "not an LZH archive";
      return false;
    }
    const unsigned level = static_cast<unsigned char>(h[20]);
    const uint64_t packed = le(h, 7, 4);
    ArchiveMember m;
    m.size = le(h, 11, 4);
    uint64_t header = 0, next = 0;  // next: the first extension's size field
    if (level == 0 || level == 1) {
      // At levels 0 and 1 the first byte leaves out the first two bytes of the header. A level 0
      // header with a 9-letter name and nothing after the CRC takes 22 + 9 + 2 = 33 bytes, so that
      // byte is 31.
      header = static_cast<unsigned char>(h[0]) + uint64_t{2};
      // The name, then the data's CRC-16.
      const size_t nameLength = static_cast<unsigned char>(h[21]);
      // Name and CRC are read together into m.name; the CRC is then taken from its end and the
      // string cut back to the name.
      if (22 + nameLength + 2 > header || !readExactly(read, pos + 22, nameLength + 2, &m.name, err)) {
        *err = "cut short";
        return false;
      }
      m.checksum = static_cast<uint32_t>(le(m.name, nameLength, 2));
      m.name.resize(nameLength);
      // A level 1 header ends with the size of its first extension. The extensions are counted in
      // the packed size, so `header + packed` below steps over them as well.
      next = level == 1 ? pos + header - 2 : 0;
    } else if (level == 2) {
      if (h.size() < 24) {
        *err = "cut short";
        return false;
      }
      // At level 2 the first two bytes give the whole header, extensions included, and the name
      // comes from an extension only.
      header = le(h, 0, 2);
      m.checksum = static_cast<uint32_t>(le(h, 21, 2));
      next = pos + 24;
    } else {
      *err = "an LZH header of level " + std::to_string(level) + ", not known";
      return false;
    }
    // The extensions: a name (type 1) and a directory (type 2) replace the
    // header's name.
    std::string dir;
    // Each size counts the type byte, the data and the 2-byte size of the following extension. A
    // 9-letter name has length 12: 10 bytes are read, 9 of them the name, and the next size field
    // is 12 bytes after this one. A size of 0 ends the chain, and the minimum of 3 makes every
    // step move forward.
    while (next != 0) {
      std::string sizeField;
      if (!readExactly(read, next, 2, &sizeField, err)) return false;
      const uint64_t length = le(sizeField, 0, 2);
      if (length == 0) break;
      if (length < 3 || !readExactly(read, next + 2, length - 2, &ext, err)) {
        *err = "cut short";
        return false;
      }
      if (ext[0] == 1) m.name = ext.substr(1, length - 3);
      if (ext[0] == 2) {
        dir = ext.substr(1, length - 3);
        // Directory parts are separated by the byte 0xFF in the header; they become '/' so that
        // the directory can go before the name, whichever extension came first.
        for (char& c : dir) c = static_cast<unsigned char>(c) == 0xFF ? '/' : c;
        if (!dir.empty() && dir.back() != '/') dir += '/';
      }
      next += length;
    }
    m.name = dir + m.name;
    members->push_back(std::move(m));
    pos += header + packed;
  }
  if (pos > size || members->empty()) {
    *err = size == 0 ? "empty" : "cut short";
    return false;
  }
  return true;  // it ended at a member's end, without the end mark
}

bool listArchiveMembers(char letter, const std::string& path, std::vector<ArchiveMember>* members,
                        std::string* err) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. What was opened
  // is then examined through the descriptor, so the check and the reads concern the same file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *err = systemReason(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = S_ISREG(st.st_mode) ? systemReason(errno) : "not a regular file";
    ::close(fd);
    return false;
  }
  // pread takes the offset with each call, so the parsers may jump about freely. The loop goes on
  // after partial reads and interruptions, so fewer than `n` bytes come back only at the end of
  // the file. The callback holds the bare descriptor and must not be used once it is closed.
  ArchiveBytes read = [fd](uint64_t offset, size_t n, std::string* out, std::string* why) {
    out->resize(n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = pread(fd, out->data() + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        *why = systemReason(errno);
        return false;
      }
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    out->resize(got);
    return true;
  };
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  bool ok = false;
  switch (letter) {
    case 'z': ok = listZipMembers(read, size, members, err); break;
    case 'a':
    case 'p': ok = listArcMembers(read, size, members, err); break;
    case 'l': ok = listLzhMembers(read, size, members, err); break;
    default: *err = "no archive of that kind";
  }
  ::close(fd);
  return ok;
}

uint32_t memberChecksum(char letter, uint32_t crc, std::string_view data) {
  if (letter == 'z') {
    // crc32_z takes its length as a size_t, so a large block needs no splitting.
    return static_cast<uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
  }
  // The low byte of the running value, combined with the data byte, picks the entry. From 0, the
  // byte 0x80 picks entry 128 and gives 0xA001. Any letter but 'z' comes here.
  for (const char c : data) crc = (crc >> 8) ^ kCrc16Table[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
  return crc;
}

// *size and *checksum are set only after the whole file has been read; on failure they keep what
// the caller had in them.
bool fileChecksum(char letter, const std::string& path, uint64_t* size, uint32_t* checksum,
                  std::string* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *err = systemReason(errno);
    return false;
  }
  // Blocks of 1 MiB: a list of several megabytes takes a few reads.
  std::string block(size_t{1} << 20, '\0');
  uint32_t crc = 0;
  // Counted from the bytes read rather than asked of the file system, so size and checksum
  // describe the same bytes.
  uint64_t total = 0;
  for (;;) {
    const ssize_t r = ::read(fd, block.data(), block.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *err = systemReason(errno);
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    crc = memberChecksum(letter, crc, std::string_view(block.data(), static_cast<size_t>(r)));
    total += static_cast<uint64_t>(r);
  }
  ::close(fd);
  *size = total;
  *checksum = crc;
  return true;
}

// The result and *sameSize point into `members`, so they hold only as long as that vector is
// neither changed nor destroyed.
const ArchiveMember* findMember(const std::vector<ArchiveMember>& members, std::string_view fileName,
                                uint64_t size, uint32_t checksum, const ArchiveMember** sameSize) {
  const std::string shortForm = dosShortName(fileName);
  if (sameSize) *sameSize = nullptr;
  for (const ArchiveMember& m : members) {
    // The archiver is given the setting as written (MASTERLIST.TXT) while
    // the list is the file DOS found for it (masterli.txt): either names it.
    if (m.size != size || !(equalsIgnoringCase(m.name, fileName) || equalsIgnoringCase(m.name, shortForm) ||
                            equalsIgnoringCase(dosShortName(m.name), shortForm))) {
      continue;
    }
    // Last night's list is often of tonight's size, its header's date
    // alone changed: only the checksum tells them apart.
    if (m.checksum == checksum) return &m;
    // The first such member is kept, and the search goes on, since a later one of the same name
    // may still have the right checksum.
    if (sameSize && !*sameSize) *sameSize = &m;
  }
  return nullptr;
}

ListChecksum listChecksum(char letter, const std::string& listPath) {
  ListChecksum sum;
  try {
    // An empty reason means success to memberMissing, so a failure that came without words is
    // given some here.
    if (!fileChecksum(letter, listPath, &sum.size, &sum.checksum, &sum.reason) && sum.reason.empty()) {
      sum.reason = "cannot be read";
    }
  } catch (const std::bad_alloc&) {  // its block of 1 MiB
    sum.reason = "out of memory";
  }
  return sum;
}

std::string memberMissing(char letter, const std::string& archivePath, const std::string& archiveName,
                          const std::string& listName, const std::string& listPath) {
  return memberMissing(letter, archivePath, archiveName, listName, listPath,
                       listChecksum(letter, listPath));
}

// An empty result lets finishRun go on; any other text becomes its error message, after the
// archiver's command and exit status.
std::string memberMissing(char letter, const std::string& archivePath, const std::string& archiveName,
                          const std::string& listName, const std::string& listPath,
                          const ListChecksum& tonight) {
  const std::optional<FileState> list = fileState(listPath);
  if (!list) return {};  // nothing to look for
  const std::string name = baseNameOf(listName);
  if (!tonight.reason.empty()) {
    return "the list " + quoteName(listName) + " cannot be read to check the archive: " + tonight.reason;
  }
  const uint64_t size = tonight.size;
  const uint32_t checksum = tonight.checksum;
  std::string reason;
  std::vector<ArchiveMember> members;
  // An archive that cannot be read as one holds nothing.
  const ArchiveMember* other = nullptr;
  // A parser's own reason is not passed on: an unreadable archive is reported like one that lacks
  // the list. `other` points into `members`, which therefore has to live until the message is
  // built.
  if (listArchiveMembers(letter, archivePath, &members, &reason) &&
      findMember(members, name, size, checksum, &other)) {
    return {};
  }
  std::string lacks = quoteName(archiveName) + " holds no " + name + " of " + CountText(size).c_str() +
                      (size == 1 ? " byte" : " bytes");
  if (other) {
    const bool zip = letter == 'z';
    char crcs[40];
    // The width is passed as an argument, 8 digits for CRC-32 and 4 for CRC-16, so 0x1A shows as
    // 001A in the latter. The longest text is 34 characters and fits the buffer.
    std::snprintf(crcs, sizeof crcs, " %0*X, tonight's list %0*X", zip ? 8 : 4, other->checksum,
                  zip ? 8 : 4, checksum);
    lacks += "; the " + name + " it holds has " + (zip ? "CRC-32" : "CRC-16") + crcs;
  }
  return lacks;
}

}  // namespace kel
