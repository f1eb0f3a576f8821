#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/board_lock.h"
#include "platform/file_ops.h"

namespace kel {

namespace {

// The process holding a flock on the file with this device and inode, as
// /proc/locks lists it ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF");
// 0 when it is not listed.
long lockHolder(const struct stat& st) {
  std::ifstream in("/proc/locks");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter, listed under the holder
    fields >> mode >> access >> pid >> file;
    if (kind != "FLOCK" || access != "WRITE") continue;
    unsigned maj = 0, min = 0;
    unsigned long ino = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu", &maj, &min, &ino) == 3 &&
        maj == major(st.st_dev) && min == minor(st.st_dev) && ino == st.st_ino) {
      return std::atol(pid.c_str());
    }
  }
  return 0;
}

}  // namespace

BoardLock::~BoardLock() {
  if (fd_ >= 0) ::close(fd_);
}

BoardLock::Outcome BoardLock::acquire(long* holder, std::string* err) {
  *holder = 0;
  // Not closed on exec: every program the run starts holds the lock too, so
  // that one outliving a run killed outright (an archiver still writing)
  // keeps the next run out until it has ended.
  int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  // A directory the run may search and write but not read (mode 0311):
  // the lock is taken on a file of its own there, left for the next run.
  if (fd < 0 && errno == EACCES) {
    fd = ::open(kLockFile, O_RDONLY | O_CREAT | O_NOFOLLOW, 0600);
  }
  if (fd < 0) {
    *err = systemReason(errno);
    return Outcome::kUnsupported;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return Outcome::kHeld;
  }
  int code = errno;
  Outcome outcome = Outcome::kUnsupported;
  if (code == EWOULDBLOCK) {
    struct stat st;
    if (fstat(fd, &st) == 0) *holder = lockHolder(st);
    outcome = *holder > 0 && kill(static_cast<pid_t>(*holder), 0) != 0 && errno == ESRCH
                  ? Outcome::kLeftBusy
                  : Outcome::kBusy;
  } else {
    *err = systemReason(code);
  }
  ::close(fd);
  return outcome;
}

}  // namespace kel
