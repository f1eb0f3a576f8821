// "pkzip ARCHIVE FILE": adds FILE, deflated, to ARCHIVE.ZIP, replacing a
// member of its name. The new archive is written as it is made to a
// temporary of this program's own kind beside the old one, then renamed
// into place: the file is read in pieces deflated side by side on every
// core, the other members are copied from the old archive as they stand,
// and only the central directory is held whole. Memory stays a few pieces
// per core whatever the list's size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "archive_support.h"
#include "parallel_deflate.h"
#include "platform/dos_names.h"
#include "platform/file_ops.h"
#include "platform/out_of_memory.h"
#include "platform/replace_file.h"
#include "platform/signals.h"

namespace kel {
namespace {

// Level 5: of a 400 MB list in 0.47 s against level 6's 0.73 s, for 1 to
// 3 % more bytes (level 9 took four times as long for 2 % less).
constexpr int kLevel = 5;

constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr uint16_t kVersion = 20;           // 2.0: deflate
constexpr uint16_t kUtf8Name = 1 << 11;     // general purpose flag
constexpr uint64_t kLimit = 0xFFFFFFFFull;  // sizes and offsets without ZIP64

// A member of the old archive: its central directory entry as it stands,
// and where its local header, data and any data descriptor lie.
struct OldMember {
  std::string central;
  std::string name;
  uint64_t begin = 0, end = 0;
};

struct OldArchive {
  std::vector<OldMember> members;
  std::string comment;
};

bool readAt(int fd, uint64_t at, size_t n, std::string* out) {
  out->resize(n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, out->data() + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

// The old archive's members, in the order of its central directory.
bool readOldArchive(int fd, uint64_t size, OldArchive* old, std::string* err) {
  if (size == 0) return true;  // an empty file: an archive without members
  const std::string damaged = "Not a zip archive";
  if (size < kEndSize) {
    *err = damaged;
    return false;
  }
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + 0xFFFF));
  std::string tail;
  if (!readAt(fd, size - tailSize, tailSize, &tail)) {
    *err = systemReason(errno ? errno : EIO);
    return false;
  }
  size_t end = std::string::npos;
  for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
    if (getLe32(tail, i) == kEndSig && i + kEndSize + getLe16(tail, i + 20) <= tailSize) {
      end = i;
      break;
    }
  }
  if (end == std::string::npos) {
    *err = damaged;
    return false;
  }
  const uint32_t count = getLe16(tail, end + 10);
  const uint64_t cdSize = getLe32(tail, end + 12), cdOffset = getLe32(tail, end + 16);
  const uint64_t endAt = size - tailSize + end;
  if (getLe16(tail, end + 4) != 0 || getLe16(tail, end + 6) != 0 ||
      count != getLe16(tail, end + 8)) {
    *err = "archives on several disks are not supported";
    return false;
  }
  if (count == 0xFFFF || cdSize == kLimit || cdOffset == kLimit) {
    *err = "ZIP64 archives are not supported";
    return false;
  }
  if (cdOffset + cdSize > endAt) {
    *err = damaged;
    return false;
  }
  old->comment = tail.substr(end + kEndSize, getLe16(tail, end + 20));
  std::string cd;
  if (!readAt(fd, cdOffset, static_cast<size_t>(cdSize), &cd)) {
    *err = systemReason(errno ? errno : EIO);
    return false;
  }
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kCentralSize > cd.size() || getLe32(cd, at) != kCentralSig) {
      *err = damaged;
      return false;
    }
    const size_t length =
        kCentralSize + getLe16(cd, at + 28) + getLe16(cd, at + 30) + getLe16(cd, at + 32);
    if (at + length > cd.size() || getLe32(cd, at + 42) >= cdOffset) {
      *err = damaged;
      return false;
    }
    OldMember m;
    m.central = cd.substr(at, length);
    m.name = cd.substr(at + kCentralSize, getLe16(cd, at + 28));
    m.begin = getLe32(cd, at + 42);
    old->members.push_back(std::move(m));
    at += length;
  }
  // Each member runs to the next one's local header, the last to the
  // central directory.
  for (OldMember& m : old->members) {
    m.end = cdOffset;
    for (const OldMember& o : old->members) {
      if (o.begin > m.begin && o.begin < m.end) m.end = o.begin;
    }
    std::string sig;
    if (m.end - m.begin < kLocalSize || !readAt(fd, m.begin, 4, &sig) ||
        getLe32(sig, 0) != kLocalSig) {
      *err = damaged;
      return false;
    }
  }
  return true;
}

// True for a name with bytes above 127 that read as UTF-8: such a name is
// marked as UTF-8, any other is taken as the DOS code page.
bool markedUtf8(std::string_view s) {
  bool high = false;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    high = true;
    size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || c >= 0xF5 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return high;
}

// The archive being written, counted as it goes.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  uint64_t at() const { return at_; }
  bool write(const char* p, size_t n, std::string* err) {
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        *err = systemReason(errno);
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
      at_ += static_cast<uint64_t>(w);
    }
    return true;
  }
  bool write(const std::string& s, std::string* err) { return write(s.data(), s.size(), err); }
  // Copies a stretch of another file, in the kernel where it can.
  bool copy(int from, uint64_t begin, uint64_t end, std::string* err) {
    auto off = static_cast<off_t>(begin);
    while (static_cast<uint64_t>(off) < end) {
      ssize_t n = copy_file_range(from, &off, fd_, nullptr,
                                  static_cast<size_t>(end - static_cast<uint64_t>(off)), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        return copyByReading(from, static_cast<uint64_t>(off), end, err);
      }
      if (n <= 0) {
        *err = n < 0 ? systemReason(errno) : "the archive ended early";
        return false;
      }
      at_ += static_cast<uint64_t>(n);
    }
    return true;
  }
  bool putAt(uint64_t at, const std::string& s, std::string* err) {
    if (pwrite(fd_, s.data(), s.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(s.size())) {
      *err = systemReason(errno ? errno : EIO);
      return false;
    }
    return true;
  }

 private:
  bool copyByReading(int from, uint64_t begin, uint64_t end, std::string* err) {
    std::string buf;
    while (begin < end) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(end - begin, 1 << 20));
      if (!readAt(from, begin, n, &buf)) {
        *err = systemReason(errno ? errno : EIO);
        return false;
      }
      if (!write(buf, err)) return false;
      begin += n;
    }
    return true;
  }

  int fd_;
  uint64_t at_ = 0;
};

// The fields a local header and a central entry share, from "version
// needed" to the extra field's length.
std::string commonFields(uint16_t flags, DosStamp stamp, uint32_t crc, uint64_t packed,
                         uint64_t size, size_t nameLength) {
  std::string s;
  putLe16(&s, kVersion);
  putLe16(&s, flags);
  putLe16(&s, 8);  // deflated
  putLe16(&s, stamp.time);
  putLe16(&s, stamp.date);
  putLe32(&s, crc);
  putLe32(&s, static_cast<uint32_t>(packed));
  putLe32(&s, static_cast<uint32_t>(size));
  putLe16(&s, static_cast<uint16_t>(nameLength));
  putLe16(&s, 0);
  return s;
}

struct Failure {
  std::string name;  // the file the reason is about
  std::string reason;
};

// Writes the new member at the output's end: its local header, then the
// stream as it is deflated, then its sizes and CRC into the header.
bool writeMember(Output* out, int in, const std::string& name, DosStamp stamp,
                 const std::string& file, std::string* central, Failure* fail) {
  const uint16_t flags = markedUtf8(name) ? kUtf8Name : 0;
  const uint64_t begin = out->at();
  std::string local;
  putLe32(&local, kLocalSig);
  local += commonFields(flags, stamp, 0, 0, 0, name.size());
  local += name;
  if (!out->write(local, &fail->reason)) return false;
  DeflatedStream d;
  std::string reason;
  auto sink = [out](const char* p, size_t n, std::string* e) { return out->write(p, n, e); };
  if (!deflateStream(in, kLevel, sink, &d, &reason)) {
    if (d.readFailed) fail->name = file;
    fail->reason = reason;
    return false;
  }
  if (d.in >= kLimit || d.out >= kLimit || begin >= kLimit) {
    fail->reason = "too large for a ZIP archive";
    return false;
  }
  std::string sizes;
  putLe32(&sizes, d.crc);
  putLe32(&sizes, static_cast<uint32_t>(d.out));
  putLe32(&sizes, static_cast<uint32_t>(d.in));
  if (!out->putAt(begin + 14, sizes, &fail->reason)) return false;
  central->clear();
  putLe32(central, kCentralSig);
  putLe16(central, kVersion);  // made by: MS-DOS, 2.0
  *central += commonFields(flags, stamp, d.crc, d.out, d.in, name.size());
  putLe16(central, 0);  // comment
  putLe16(central, 0);  // disk
  putLe16(central, 0);  // internal attributes
  putLe32(central, 0);  // external attributes
  putLe32(central, static_cast<uint32_t>(begin));
  *central += name;
  return true;
}

int addMember(int argc, char** argv) {
  const char* program = "pkzip";
  // Held from the start, before the compressing threads are made, so that
  // none of them takes a signal while the archive's temporary exists; one
  // that comes takes effect once the temporary is in place or removed.
  SignalsHeld held;
  std::vector<std::string> words = archiverWords(argc, argv);
  if (words.size() != 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE FILE\n", program);
    return 2;
  }
  std::string archive = withExtension(words[0], "ZIP");
  std::string file = words[1];
  std::string err;
  if (!findFile(archive, &archive, &err)) return reportFailure(program, archive, err);
  if (!findFile(file, &file, &err)) return reportFailure(program, file, err);
  ScopedFd in(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.get() < 0 || fstat(in.get(), &st) != 0)
    return reportFailure(program, file, systemReason(errno));
  if (S_ISDIR(st.st_mode)) return reportFailure(program, file, systemReason(EISDIR));

  // An archive linked into a download area stays linked: the file the link
  // names is read and replaced. The temporary beside it (which kel_lst has
  // named in its journal) is removed again should anything fail.
  ReplaceFile temp;
  if (!temp.begin(archive, &err)) return reportFailure(program, archive, err);
  const std::string& path = temp.file();
  OldArchive old;
  ScopedFd last(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (last.get() < 0 && errno != ENOENT)
    return reportFailure(program, archive, systemReason(errno));
  if (last.get() >= 0) {
    struct stat ast;
    if (fstat(last.get(), &ast) != 0) return reportFailure(program, archive, systemReason(errno));
    if (S_ISDIR(ast.st_mode)) return reportFailure(program, archive, systemReason(EISDIR));
    if (!readOldArchive(last.get(), static_cast<uint64_t>(ast.st_size), &old, &err)) {
      return reportFailure(program, archive, err);
    }
  }
  // The member takes the place, and keeps the name, of the first of the
  // same name in any letter case; any further ones go.
  std::string name = baseName(words[1]);
  size_t replaced = old.members.size();
  for (size_t i = 0; i < old.members.size(); ++i) {
    if (!sameMemberName(old.members[i].name, name)) continue;
    if (replaced == old.members.size()) {
      replaced = i;
      name = old.members[i].name;
    }
  }

  Output out(temp.fd());
  std::string directory, central;
  size_t count = 0;  // entries in the directory
  Failure fail;
  bool ok = true;
  for (size_t i = 0; ok && i <= old.members.size(); ++i) {
    const bool here = i == replaced || (i == old.members.size() && replaced == old.members.size());
    if (here) {
      ok = writeMember(&out, in.get(), name, dosStampOf(st.st_mtime), file, &central, &fail);
      directory += central;
      ++count;
      continue;
    }
    if (i == old.members.size()) break;
    const OldMember& m = old.members[i];
    if (sameMemberName(m.name, name)) continue;  // a further one of the name
    const uint64_t begin = out.at();
    ok = begin < kLimit && out.copy(last.get(), m.begin, m.end, &fail.reason);
    if (!ok && fail.reason.empty()) fail.reason = "too large for a ZIP archive";
    std::string entry = m.central;
    entry[42] = static_cast<char>(begin & 0xFF);
    entry[43] = static_cast<char>(begin >> 8 & 0xFF);
    entry[44] = static_cast<char>(begin >> 16 & 0xFF);
    entry[45] = static_cast<char>(begin >> 24 & 0xFF);
    directory += entry;
    ++count;
  }
  const uint64_t cdOffset = out.at();
  if (ok && (count > 0xFFFE || cdOffset + directory.size() >= kLimit)) {
    ok = false;
    fail.reason = "too large for a ZIP archive";
  }
  if (ok) {
    std::string end;
    putLe32(&end, kEndSig);
    putLe16(&end, 0);
    putLe16(&end, 0);
    putLe16(&end, static_cast<uint16_t>(count));
    putLe16(&end, static_cast<uint16_t>(count));
    putLe32(&end, static_cast<uint32_t>(directory.size()));
    putLe32(&end, static_cast<uint32_t>(cdOffset));
    putLe16(&end, static_cast<uint16_t>(old.comment.size()));
    end += old.comment;
    ok = out.write(directory, &fail.reason) && out.write(end, &fail.reason);
  }
  if (ok) ok = temp.commit(&fail.reason);
  if (!ok) return reportFailure(program, fail.name.empty() ? archive : fail.name, fail.reason);
  return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
  kel::forbidCoreFiles();
  try {
    return kel::addMember(argc, argv);
  } catch (const std::bad_alloc&) {
    return kel::reportOutOfMemory("pkzip", "ZIP", argc, argv);
  }
}
