#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/file_ops.h"
#include "platform/signals.h"

namespace kel {

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

}  // namespace

DosReader::DosReader() : raw_(new char[kBlock]), text_(new char[kBlock + 1]) {}

DosReader::~DosReader() {
  close();
  delete[] raw_;
  delete[] text_;
}

namespace {

// Opening a named pipe waits for a writer, and reading one waits for data:
// those waits must give way to a termination signal.
long openForReading(void* path) {
  return ::open(static_cast<const char*>(path), O_RDONLY | O_CLOEXEC);
}

struct ReadCall {
  int fd;
  char* buf;
  size_t size;
};

long readBlock(void* arg) {
  auto* r = static_cast<ReadCall*>(arg);
  return ::read(r->fd, r->buf, r->size);
}

}  // namespace

bool DosReader::open(const std::string& path, std::string* err) {
  close();
  int fd = static_cast<int>(interruptibleCall(openForReading, const_cast<char*>(path.c_str())));
  if (fd < 0) {
    if (err) *err = systemReason(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (err) *err = systemReason(EISDIR);
    return false;
  }
  adopt(fd);
  return true;
}

void DosReader::adopt(int fd) {
  close();
  fd_ = fd;
  struct stat st;
  mayWait_ = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
  eof_ = false;
  pendingCr_ = false;
  textPos_ = textLen_ = 0;
  error_.clear();
}

void DosReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = true;
  textPos_ = textLen_ = 0;
}

bool DosReader::rewind(std::string* err) {
  if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) < 0) {
    if (err) *err = systemReason(fd_ < 0 ? EBADF : errno);
    return false;
  }
  eof_ = false;
  pendingCr_ = false;
  textPos_ = textLen_ = 0;
  error_.clear();
  return true;
}

// Translates one raw block into text_: CR LF -> LF, everything from the
// first Ctrl-Z on dropped. A CR at the end of a block waits for the next one.
bool DosReader::fill() {
  textPos_ = textLen_ = 0;
  while (textLen_ == 0) {
    if (eof_) {
      if (pendingCr_) {
        pendingCr_ = false;
        text_[textLen_++] = '\r';
        return true;
      }
      return false;
    }
    ssize_t n;
    do {
      if (mayWait_) {
        ReadCall call{fd_, raw_, kBlock};
        n = interruptibleCall(readBlock, &call);
      } else {
        n = ::read(fd_, raw_, kBlock);
      }
    } while (n < 0 && errno == EINTR && pendingTermination() == 0);
    if (n < 0) {
      error_ = systemReason(errno);
      eof_ = true;
      continue;
    }
    if (n == 0) {
      eof_ = true;
      continue;
    }
    const char* in = raw_;
    const char* end = raw_ + n;
    if (const void* z = memchr(in, kCtrlZ, n)) {
      end = static_cast<const char*>(z);
      eof_ = true;
    }
    char* out = text_;
    if (pendingCr_ && in < end) {
      pendingCr_ = false;
      if (*in != '\n') *out++ = '\r';
    }
    while (in < end) {
      const char* cr = static_cast<const char*>(memchr(in, '\r', end - in));
      const char* stop = cr ? cr : end;
      memcpy(out, in, stop - in);
      out += stop - in;
      if (!cr) break;
      in = cr + 1;
      if (in == end) {
        if (eof_) *out++ = '\r';  // a CR right before the Ctrl-Z stands alone
        else pendingCr_ = true;
        break;
      }
      if (*in != '\n') *out++ = '\r';
    }
    textLen_ = out - text_;
  }
  return true;
}

LineRead DosReader::readLine(char* buf, size_t limit) {
  LineRead r;
  while (r.length < limit) {
    if (textPos_ == textLen_ && !fill()) {
      r.reachedEnd = true;
      break;
    }
    size_t want = limit - r.length;
    size_t avail = textLen_ - textPos_;
    size_t span = avail < want ? avail : want;
    const char* from = text_ + textPos_;
    const void* nl = memchr(from, '\n', span);
    size_t take = nl ? static_cast<const char*>(nl) - from + 1 : span;
    memcpy(buf + r.length, from, take);
    r.length += take;
    textPos_ += take;
    if (nl) break;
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
  return true;
}

void DosWriter::flushBuffer() {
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
  len_ = 0;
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
  if (::close(fd_) != 0 && error_.empty()) error_ = systemReason(errno);
  fd_ = -1;
  if (!error_.empty()) {
    if (err) *err = error_;
    return false;
  }
  return true;
}

}  // namespace kel
