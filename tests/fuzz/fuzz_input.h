// Small helpers shared by the fuzz targets: taking parameters from the front
// of the input, and handing bytes to the readers as an open file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kel::fuzz {

// Takes values from the front of the fuzzer's input; past its end every
// value is 0 and every text empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  // A text up to the next `stop` byte (not included) or the end.
  std::string_view textUntil(char stop) {
    size_t from = pos_;
    while (pos_ < size_ && data_[pos_] != static_cast<uint8_t>(stop)) ++pos_;
    std::string_view t(reinterpret_cast<const char*>(data_) + from, pos_ - from);
    if (pos_ < size_) ++pos_;
    return t;
  }
  std::string_view rest() {
    std::string_view t(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return t;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// An anonymous file holding `bytes`, positioned at its start.
inline int fileWith(std::string_view bytes) {
  int fd = memfd_create("kel-fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
  return fd;
}

// What a DOS text reader must make of raw bytes: everything from the first
// Ctrl-Z on dropped, CR LF as one '\n', a lone LF a line end, a lone CR kept.
inline std::string dosTranslate(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out.push_back(c);
  }
  return out;
}

// One read of the translated text: up to `limit` characters, stopping after
// a line end. `reachedEnd` when the text ran out first.
struct ModelRead {
  std::string_view piece;
  bool reachedEnd;
};
inline ModelRead modelRead(std::string_view text, size_t& pos, size_t limit) {
  size_t from = pos;
  while (pos < text.size() && pos - from < limit) {
    if (text[pos++] == '\n') return {text.substr(from, pos - from), false};
  }
  return {text.substr(from, pos - from), pos - from < limit};
}

#define KEL_FUZZ_CHECK(cond)                                               \
  do {                                                                     \
    if (!(cond)) {                                                         \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                 \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

}  // namespace kel::fuzz
