#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/file_ops.h"
#include "platform/signals.h"

namespace kel {

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

bool holdsOtherThanCtrlZ(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != kCtrlZ) return true;
  }
  return false;
}

// A read from a named pipe, a terminal or a device, opened non-blocking:
// it waits for data first (a pipe without a writer yet would read as
// ended), and a termination signal ends the wait.
ssize_t readWhenReady(int fd, char* buf, size_t size) {
  SignalsHeld held;
  for (;;) {
    if (held.waitReadable(fd) < 0) {
      if (errno == EINTR && pendingTermination() == 0) continue;
      return -1;
    }
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return n;
  }
}

}  // namespace

DosReader::DosReader() : buf_(new char[kBlock + kMaxViewLimit + 1]) {}

DosReader::~DosReader() {
  close();
  delete[] buf_;
}

namespace {

// Opens `path` for reading. Its kind is looked at before anything is
// opened: opening a device can have an effect of its own (/dev/ptmx makes
// a pseudo-terminal, a serial line raises its modem lines) and opening a
// named pipe releases a writer waiting on it. A directory and every device
// are refused, and with `regularOnly` a named pipe too. What is opened is
// the file looked at: by O_PATH, which opens nothing, then anew through
// that descriptor, so that no other file put in its place meanwhile is
// opened (a named pipe without waiting for a writer).
int openForReading(const std::string& path, bool regularOnly, std::string* err) {
  auto refuse = [err](std::string reason, int fd) {
    if (fd >= 0) ::close(fd);
    if (err) *err = std::move(reason);
    return -1;
  };
  struct stat looked;
  if (stat(path.c_str(), &looked) != 0) return refuse(systemReason(errno), -1);
  if (S_ISDIR(looked.st_mode)) return refuse(systemReason(EISDIR), -1);
  const bool pipe = S_ISFIFO(looked.st_mode);
  if (!S_ISREG(looked.st_mode) && (!pipe || regularOnly)) return refuse("not a regular file", -1);
  auto same = [&looked](int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == looked.st_dev && st.st_ino == looked.st_ino &&
           (st.st_mode & S_IFMT) == (looked.st_mode & S_IFMT);
  };
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int where = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (where < 0) return refuse(systemReason(errno), -1);
  if (!same(where)) return refuse("changed while it was opened", where);
  int fd = ::open(("/proc/self/fd/" + std::to_string(where)).c_str(), kFlags);
  // Without /proc the name is opened again, and checked after.
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), kFlags);
  ::close(where);
  if (fd < 0) return refuse(systemReason(errno), -1);
  if (!same(fd)) return refuse("changed while it was opened", fd);
  if (!pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool DosReader::open(const std::string& path, std::string* err) {
  close();
  const int fd = openForReading(path, false, err);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

bool DosReader::openRegular(const std::string& path, std::string* err) {
  close();
  const int fd = openForReading(path, true, err);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

void DosReader::adopt(int fd) {
  close();
  fd_ = fd;
  struct stat st;
  mayWait_ = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  resetBuffer();
}

void DosReader::resetBuffer() {
  eof_ = fd_ < 0;
  pos_ = end_ = 0;
  error_.clear();
  ctrlZ_ = textAfterCtrlZ_ = restUnread_ = false;
}

bool DosReader::textAfterCtrlZ() {
  if (!ctrlZ_ || textAfterCtrlZ_ || !restUnread_ || fd_ < 0) return textAfterCtrlZ_;
  restUnread_ = false;
  char block[4096];
  for (;;) {
    ssize_t n;
    if (mayWait_) {
      n = readWhenReady(fd_, block, sizeof block);
    } else {
      do {
        n = ::read(fd_, block, sizeof block);
      } while (n < 0 && errno == EINTR && pendingTermination() == 0);
    }
    if (n <= 0) break;
    if (holdsOtherThanCtrlZ(block, static_cast<size_t>(n))) {
      textAfterCtrlZ_ = true;
      break;
    }
  }
  return textAfterCtrlZ_;
}

void DosReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  resetBuffer();
}

void DosReader::ensure(size_t want) {
  if (end_ - pos_ >= want || eof_) return;
  // Keep the bytes not yet taken, then read a large block after them.
  memmove(buf_, buf_ + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  const size_t capacity = kBlock + kMaxViewLimit;
  while (end_ < want && !eof_) {
    ssize_t n;
    if (mayWait_) {
      n = readWhenReady(fd_, buf_ + end_, capacity - end_);
    } else {
      do {
        n = ::read(fd_, buf_ + end_, capacity - end_);
      } while (n < 0 && errno == EINTR && pendingTermination() == 0);
    }
    if (n <= 0) {
      if (n < 0) error_ = systemReason(errno);
      eof_ = true;
      break;
    }
    end_ += n;
  }
}

// The translation happens here: a LF ends the line, and a CR right before
// it is part of that line end (counted as one character against the limit).
LineView DosReader::readLineViewGeneral(size_t limit) {
  ensure(limit + 1);
  LineView v;
  v.text = buf_ + pos_;
  char* p = buf_ + pos_;
  size_t avail = end_ - pos_;
  size_t span = avail < limit + 1 ? avail : limit + 1;
  // The first Ctrl-Z ends the file; every byte before it has been looked at.
  if (const void* z = memchr(p, kCtrlZ, span)) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(z) - buf_);
    ctrlZ_ = true;
    textAfterCtrlZ_ = holdsOtherThanCtrlZ(buf_ + at + 1, end_ - at - 1);
    restUnread_ = !eof_;
    end_ = at;
    eof_ = true;
    avail = end_ - pos_;
    span = avail < limit + 1 ? avail : limit + 1;
  }
  if (const void* nl = memchr(p, '\n', span)) {
    size_t k = static_cast<const char*>(nl) - p;
    if (k > 0 && p[k - 1] == '\r') {  // CR LF: k characters, the last '\n'
      p[k - 1] = '\n';
      v.length = k;
      pos_ += k + 1;
      return v;
    }
    if (k < limit) {
      v.length = k + 1;
      pos_ += k + 1;
      return v;
    }
  }
  if (avail >= limit) {  // the limit comes first
    v.length = limit;
    pos_ += limit;
    return v;
  }
  v.length = avail;  // the file ends first
  v.reachedEnd = true;
  pos_ = end_;
  return v;
}

LineRead DosReader::readLine(char* buf, size_t limit) {
  LineRead r;
  while (true) {
    size_t piece = limit - r.length < kMaxViewLimit ? limit - r.length : kMaxViewLimit;
    LineView v = readLineView(piece);
    memcpy(buf + r.length, v.text, v.length);
    r.length += v.length;
    if (v.reachedEnd) {
      r.reachedEnd = true;
      break;
    }
    if (r.length == limit || buf[r.length - 1] == '\n') break;
  }
  buf[r.length] = '\0';
  return r;
}

DosWriter::DosWriter() : buf_(new char[kBlock]) {}

DosWriter::~DosWriter() {
  std::string ignored;
  close(&ignored);
  delete[] buf_;
}

bool DosWriter::create(const std::string& path, std::string* err) {
  std::string ignored;
  close(&ignored);
  error_.clear();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (err) *err = systemReason(errno);
    return false;
  }
  fd_ = fd;
  len_ = 0;
  writeBehind_ = false;
  written_ = behindFrom_ = 0;
  return true;
}

bool DosWriter::createNew(const std::string& path, std::string* err) {
  std::string ignored;
  close(&ignored);
  error_.clear();
  int fd = createNewFile(path, err);
  if (fd < 0) return false;
  fd_ = fd;
  len_ = 0;
  writeBehind_ = false;
  written_ = behindFrom_ = 0;
  return true;
}

void DosWriter::adopt(int fd) {
  std::string ignored;
  close(&ignored);
  error_.clear();
  fd_ = fd;
  owned_ = true;
  len_ = 0;
  writeBehind_ = false;
  written_ = behindFrom_ = 0;
}

void DosWriter::borrow(int fd) {
  adopt(fd);
  owned_ = false;
}

void DosWriter::flushBuffer() {
  if (mirror_ && len_ > 0) mirror_(std::string_view(buf_, len_));
  size_t done = 0;
  while (done < len_ && error_.empty()) {
    ssize_t n = ::write(fd_, buf_ + done, len_ - done);
    if (n < 0) {
      if (errno == EINTR && pendingTermination() == 0) continue;
      error_ = systemReason(errno);
    } else {
      done += n;
    }
  }
  written_ += done;
  len_ = 0;
  if (writeBehind_ && written_ - behindFrom_ >= kWriteBehind) {
    // Only a start: the writing out goes on beside the run, and a file
    // system that cannot say is left to the fsync.
    (void)::sync_file_range(fd_, static_cast<off_t>(behindFrom_),
                            static_cast<off_t>(written_ - behindFrom_), SYNC_FILE_RANGE_WRITE);
    behindFrom_ = written_;
  }
}

void DosWriter::put(char c) {
  if (fd_ < 0) return;
  if (len_ + 2 > kBlock) flushBuffer();
  if (c == '\n') buf_[len_++] = '\r';
  buf_[len_++] = c;
}

void DosWriter::write(std::string_view text) {
  if (fd_ < 0) return;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    size_t seg = nl == std::string_view::npos ? text.size() : nl;
    while (seg > 0) {
      if (len_ == kBlock) flushBuffer();
      size_t room = kBlock - len_;
      size_t take = seg < room ? seg : room;
      memcpy(buf_ + len_, text.data(), take);
      len_ += take;
      text.remove_prefix(take);
      seg -= take;
    }
    if (nl == std::string_view::npos) break;
    put('\n');
    text.remove_prefix(1);
  }
}

void DosWriter::writeBytes(std::string_view bytes) {
  if (fd_ < 0) return;
  while (!bytes.empty()) {
    if (len_ == kBlock) flushBuffer();
    size_t take = std::min(bytes.size(), kBlock - len_);
    memcpy(buf_ + len_, bytes.data(), take);
    len_ += take;
    bytes.remove_prefix(take);
  }
}

void DosWriter::writeLeft(std::string_view text, size_t width) {
  if (text.size() > width) text = text.substr(0, width);
  write(text);
  for (size_t i = text.size(); i < width; ++i) put(' ');
}

void DosWriter::writeRight(std::string_view text, size_t width) {
  if (text.size() > width) text = text.substr(0, width);
  for (size_t i = text.size(); i < width; ++i) put(' ');
  write(text);
}

bool DosWriter::close(std::string* err) {
  if (fd_ < 0) {
    if (!error_.empty() && err) *err = error_;
    return error_.empty();
  }
  flushBuffer();
  if (mirror_) mirror_({});
  if (owned_ && ::close(fd_) != 0 && error_.empty()) error_ = systemReason(errno);
  fd_ = -1;
  owned_ = true;
  if (!error_.empty()) {
    if (err) *err = error_;
    return false;
  }
  return true;
}

}  // namespace kel
