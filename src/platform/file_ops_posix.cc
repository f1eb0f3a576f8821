/*
 * Turns POSIX calls on names and descriptors into plain answers: a bool, an optional, a
 * descriptor, or a text that is empty when nothing stands in the way. A failing call's errno is
 * made into words at once through systemReason, before another call can change it, and stored only
 * when the caller passed an err. The choice between stat and lstat decides whether a link or its
 * target is judged. ScratchFile keeps one descriptor and a byte count: create comes first, append
 * moves the file position and the count together, and readAt works by offset without disturbing
 * either.
 */
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/file_ops.h"
#include "platform/journal.h"
#include "platform/signals.h"

namespace kel {

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path, std::string* err) {
  // ENOENT also covers a missing directory on the way to the name, so that counts as removed too.
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool makePrivateDirectory(const std::string& path, std::string* err) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool removeDirectory(const std::string& path, std::string* err) {
  if (rmdir(path.c_str()) == 0 || errno == ENOENT) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool renameFile(const std::string& from, const std::string& to, std::string* err) {
  // The replacement is one step: another process sees the old `to` or the new one, never a gap.
  // Both names must lie on one file system, otherwise the call fails with EXDEV.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool changeDirectory(const std::string& path, std::string* err) {
  if (::chdir(path.c_str()) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool linkFile(const std::string& from, const std::string& to, std::string* err) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

std::optional<FileId> fileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<FileState> fileState(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds become one number: 5 s and 250 ns give 5000000250.
  return FileState{{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
                   static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::optional<FileId> ia = fileIdentity(a);
  std::optional<FileId> ib = fileIdentity(b);
  // If just one of the two can be looked at, they are different files. The comparison of paths
  // below is reached only when neither can.
  if (ia || ib) return ia && ib && *ia == *ib;
  std::error_code ec;
  std::filesystem::path pa = std::filesystem::absolute(a, ec);
  // The part of the path that exists is resolved through its links, the rest only tidied as text.
  // With /work as current directory, "./a.txt" and "a.txt" both become /work/a.txt.
  if (!ec) pa = std::filesystem::weakly_canonical(pa, ec);
  if (ec) return false;
  std::filesystem::path pb = std::filesystem::absolute(b, ec);
  if (!ec) pb = std::filesystem::weakly_canonical(pb, ec);
  return !ec && pa == pb;
}

int createNewFile(const std::string& path, std::string* err) {
  // O_EXCL makes the check and the creation one step, so no other process can slip a file in
  // between. The umask narrows 0666, and the caller has to close the descriptor.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && err) *err = systemReason(errno);
  return fd;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "a/b/" gives "a/b", for which baseNameOf returns an
// empty name.
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writableByOthers(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Reads one link at a time and goes on from its text. On failure *resolved is left as it was.
bool followLinks(const std::string& path, std::string* resolved, std::string* err) {
  std::string current = path;
  // As many links as the system itself follows in one name.
  for (int hops = 0; hops < 40; ++hops) {
    char text[4096];
    ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
    // A name that is no link fails here, and so does one that does not exist: a dangling link
    // therefore resolves to the name it points to.
    if (n < 0) {
      *resolved = current;
      return true;
    }
    std::string target(text, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::string dir = directoryOf(current);
      // A link "d/x" with the text "y" leads to "d/y", while a bare "x" leads to plain "y",
      // without "./" before it.
      target = (dir == "." && current.find('/') == std::string::npos ? "" : dir + "/") + target;
    }
    current = std::move(target);
  }
  if (err) *err = systemReason(ELOOP);
  return false;
}

namespace {

// True when the change of owner or mode failed because the file system
// keeps none (FAT, exFAT, some FUSE and network mounts): there is nothing
// to keep, as for a copy. A refusal (EPERM) counts so only on such file
// systems; elsewhere it is a real one.
bool keepsNoOwnerOrMode(int fd, int error) {
  if (error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS) return true;
  if (error != EPERM) return false;
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  constexpr unsigned long kNoOwners[] = {
      0x4d44,      // MSDOS_SUPER_MAGIC: FAT
      0x2011BAB0,  // exFAT
      0x65735546,  // FUSE
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x5346544e,  // NTFS
  };
  for (unsigned long magic : kNoOwners) {
    if (static_cast<unsigned long>(fs.f_type) == magic) return true;
  }
  return false;
}

}  // namespace

bool copyOwnerAndMode(int fd, const std::string& model, std::string* err) {
  struct stat st;
  if (stat(model.c_str(), &st) != 0) return true;
  // The owner first: a change of owner clears the set-ID bits.
  if (geteuid() == 0 && fchown(fd, st.st_uid, st.st_gid) != 0 && !keepsNoOwnerOrMode(fd, errno)) {
    if (err) *err = systemReason(errno);
    return false;
  }
  // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes
  // 0644. Unlike a mode given to open, this one is not narrowed by the umask.
  if (fchmod(fd, st.st_mode & 07777) != 0 && !keepsNoOwnerOrMode(fd, errno)) {
    if (err) *err = systemReason(errno);
    return false;
  }
  return true;
}

std::string replaceProblem(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return systemReason(EISDIR);
  // lstat saw the name itself, so a symbolic link ends here even when it leads to a regular file.
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  struct stat dir;
  const uid_t me = geteuid();
  // In a sticky directory only root, the file's owner or the directory's owner may replace a file:
  // user 1000 cannot replace one of user 1001 in a root-owned directory of mode 1777.
  if (me != 0 && stat(directoryOf(path).c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
      st.st_uid != me && dir.st_uid != me) {
    return systemReason(EPERM) + " (another user's file in a sticky directory)";
  }
  return {};
}

// A new entry needs both write and search permission on the directory, so both are asked for
// together. A link to a directory is accepted, since stat follows it.
std::string newFileProblem(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return systemReason(errno);
  if (!S_ISDIR(st.st_mode)) return systemReason(ENOTDIR);
  // As the effective user, who makes the file.
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  return systemReason(errno);
}

bool ScratchFile::create(std::string* err) {
  // A file held from an earlier create is given up first, with its contents, even if the new one
  // then fails.
  close();
  int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files (a DOS partition): a name
    // removed at once, of this program's temporaries' kind; one a run
    // killed in between left is removed by the next that needs it.
    const std::string name = temporaryNameFor("kel_lst-scratch");
    constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    fd = ::open(name.c_str(), kFlags, 0600);
    // Left by a killed run, or planted: never opened.
    if (fd < 0 && errno == EEXIST && unlink(name.c_str()) == 0) {
      fd = ::open(name.c_str(), kFlags, 0600);
    }
    // Once the name is gone the data lives only as long as the descriptor. If the name cannot be
    // removed, the file is not used, since it could outlast the run.
    if (fd >= 0 && unlink(name.c_str()) != 0) {
      // The close may change errno, which the report below still needs.
      int e = errno;
      ::close(fd);
      errno = e;
      fd = -1;
    }
  }
  if (fd < 0) {
    if (err) *err = systemReason(errno);
    return false;
  }
  fd_ = fd;
  size_ = 0;
  return true;
}

// Gathers up to IOV_MAX pieces into each writev and repeats until all are written, since a call
// may take fewer bytes than offered.
bool ScratchFile::append(const std::string_view* pieces, size_t count, std::string* err) {
  iovec iov[IOV_MAX];
  size_t next = 0;    // the first piece not yet written whole
  size_t skip = 0;    // bytes of it already written
  while (next < count) {
    size_t n = 0;
    for (size_t i = next; i < count && n < IOV_MAX; ++i, ++n) {
      size_t from = i == next ? skip : 0;
      iov[n].iov_base = const_cast<char*>(pieces[i].data() + from);
      iov[n].iov_len = pieces[i].size() - from;
    }
    ssize_t w = ::writev(fd_, iov, static_cast<int>(n));
    if (w < 0) {
      if (errno == EINTR && pendingTermination() == 0) continue;
      if (err) *err = systemReason(errno);
      return false;
    }
    // Counted after each call, so size() stays level with the file position even when a later call
    // fails and leaves the pieces partly written.
    size_ += static_cast<uint64_t>(w);
    size_t done = static_cast<size_t>(w);
    // Steps over the pieces now written whole, empty ones included. With pieces of 5, 3 and 4
    // bytes and 7 written, the first is done and skip becomes 2, so the next call starts at the
    // last byte of the second.
    while (next < count && done >= pieces[next].size() - skip) {
      done -= pieces[next].size() - skip;
      skip = 0;
      ++next;
    }
    // Added, not assigned: several short writes may end within the same piece.
    skip += done;
  }
  return true;
}

bool ScratchFile::readAt(uint64_t offset, char* buf, size_t length, std::string* err) {
  while (length > 0) {
    // pread leaves the file position alone, so the next append still lands at the end.
    ssize_t r = ::pread(fd_, buf, length, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR && pendingTermination() == 0) continue;
    // Zero means the file has no byte at this offset; errno says nothing then, hence the fixed
    // text. On failure buf may already be partly filled.
    if (r <= 0) {
      if (err) *err = r < 0 ? systemReason(errno) : "the file ended early";
      return false;
    }
    buf += r;
    length -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

// As the file has no name, closing it discards its contents. A second call does nothing, so create
// and the destructor can call it in any state.
void ScratchFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

}  // namespace kel
