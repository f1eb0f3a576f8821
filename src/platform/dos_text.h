// DOS text files: CR LF line ends, Ctrl-Z as end of file.
//
// Reading translates the bytes first: CR LF is one line end ('\n'), a lone LF
// is a line end too, a lone CR is an ordinary character, and the first Ctrl-Z
// (0x1A) ends the file. Reads are served from a large block buffer, so a line
// read costs no system call, no allocation and, with readLineView, no copy.
//
// Writing turns every '\n' into CR LF. Write errors are remembered and
// reported at the latest by close().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

struct LineRead {
  size_t length = 0;        // characters stored in the caller's buffer
  bool reachedEnd = false;  // the file ended (or a Ctrl-Z came) before a
                            // line end or the limit was reached
};

// A line as read by DosReader::readLineView: valid until the next read.
struct LineView {
  const char* text = "";
  size_t length = 0;
  bool reachedEnd = false;
  std::string_view view() const { return {text, length}; }
};

class DosReader {
 public:
  // The largest limit readLineView takes; readLine takes any.
  static constexpr size_t kMaxViewLimit = 4096;

  DosReader();
  ~DosReader();
  DosReader(const DosReader&) = delete;
  DosReader& operator=(const DosReader&) = delete;

  // Opens `path`, a regular file or a named pipe, for reading. On failure
  // returns false and sets *err to the system's reason (strerror). Its kind
  // is known before anything is opened: a directory (EISDIR) and a device
  // ("not a regular file") are refused unopened, and a named pipe is
  // opened without waiting for a writer.
  bool open(const std::string& path, std::string* err);
  // The same for a name taken from outside input: only a regular file is
  // opened; a named pipe is refused unopened too.
  bool openRegular(const std::string& path, std::string* err);
  // Reads from an already open descriptor (taken over: closed by close()).
  void adopt(int fd);
  bool isOpen() const { return fd_ >= 0; }

  // Takes characters until a line end has been taken (it is included) or
  // `limit` characters have been taken, and stores them in buf, followed by
  // a terminating NUL; buf must hold limit + 1 bytes. A read that starts at
  // the end returns nothing and reachedEnd. A read error counts as the end
  // of the file; error() tells it apart.
  LineRead readLine(char* buf, size_t limit);
  // The same without a copy: the characters stay in the reader's buffer
  // (not terminated) until the next read. limit <= kMaxViewLimit.
  LineView readLineView(size_t limit) {
    // Nearly every line of a fixed-column file is 80 characters and CR LF:
    // when one lies wholly in the buffer it is taken here, with the result
    // the general path would give; anything else goes there.
    if (limit > kStandardLength && end_ - pos_ >= kStandardLength + 2) {
      char* p = buf_ + pos_;
      if (p[kStandardLength] == '\r' && p[kStandardLength + 1] == '\n' && !hasLineEndOrCtrlZ80(p)) {
        p[kStandardLength] = '\n';
        pos_ += kStandardLength + 2;
        return LineView{p, kStandardLength + 1, false};
      }
    }
    return readLineViewGeneral(limit);
  }

  void close();

  // The system's reason for a read error, or empty.
  const std::string& error() const { return error_; }

  // Once a read has met a Ctrl-Z: whether the file holds anything after it
  // but more Ctrl-Z bytes (DOS and CP/M pad with them), text that is then
  // never read. The rest of the file is read for it, once.
  bool textAfterCtrlZ();

 private:
  static constexpr size_t kStandardLength = 80;
  // A LF or a Ctrl-Z among the first 80 characters. The Ctrl-Z that ends
  // the file is found by whichever read comes to it first: here, or the
  // general path, which looks for it before it takes a line.
  static bool hasLineEndOrCtrlZ80(const char* p) {
#if defined(__SSE2__)
    // x | 0x10 is 0x1A for LF (0x0A) and Ctrl-Z (0x1A) only.
    const __m128i bit = _mm_set1_epi8(0x10), target = _mm_set1_epi8(0x1A);
    auto eq = [&](int at) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return _mm_cmpeq_epi8(_mm_or_si128(v, bit), target);
    };
    __m128i any = _mm_or_si128(_mm_or_si128(eq(0), eq(16)), _mm_or_si128(eq(32), eq(48)));
    return _mm_movemask_epi8(_mm_or_si128(any, eq(64))) != 0;
#else
    return std::memchr(p, '\n', kStandardLength) != nullptr ||
           std::memchr(p, 0x1A, kStandardLength) != nullptr;
#endif
  }
  LineView readLineViewGeneral(size_t limit);
  // Makes at least `want` raw bytes available from pos_, unless the file
  // ends sooner.
  void ensure(size_t want);
  void resetBuffer();

  int fd_ = -1;
  bool eof_ = false;      // no raw bytes beyond end_ (end, Ctrl-Z or error)
                          // (a Ctrl-Z not yet come to may still stand before end_)
  bool mayWait_ = false;  // not a regular file: a read may wait for data
  bool ctrlZ_ = false;           // a Ctrl-Z ended the file
  bool textAfterCtrlZ_ = false;  // and something else stands after it
  bool restUnread_ = false;      // the file goes on past what was read then
  char* buf_;             // raw bytes; CR LF pairs are turned into LF in place
  size_t pos_ = 0, end_ = 0;
  std::string error_;
};

class DosWriter {
 public:
  DosWriter();
  ~DosWriter();  // closes, ignoring errors
  DosWriter(const DosWriter&) = delete;
  DosWriter& operator=(const DosWriter&) = delete;

  // Creates `path` or empties it. On failure false with the system's reason.
  bool create(const std::string& path, std::string* err);
  // Creates `path`, which must not exist: nothing standing there, not even
  // a symbolic link, is opened.
  bool createNew(const std::string& path, std::string* err);
  // Writes to an already open descriptor (taken over: closed by close()).
  void adopt(int fd);
  // Writes to a descriptor that stays its owner's: close() flushes and
  // lets it go, open.
  void borrow(int fd);
  bool isOpen() const { return fd_ >= 0; }
  // For a file fsynced once whole: its pages are sent to the disk every
  // kWriteBehind bytes as it is written, so that the fsync finds little
  // left to write. Until the next create, adopt or borrow.
  void writeBehind() { writeBehind_ = true; }
  static constexpr uint64_t kWriteBehind = uint64_t{8} << 20;

  // Text, with each '\n' written as CR LF.
  void write(std::string_view text);
  // Bytes as they are, line ends included: for a file that is not DOS text,
  // or bytes already in DOS form.
  void writeBytes(std::string_view bytes);
  void put(char c);
  // "%-W.Ws": text left-aligned in exactly `width` columns, cut after them.
  void writeLeft(std::string_view text, size_t width);
  // "%W.Ws": text right-aligned in `width` columns, cut after `width`
  // characters when longer.
  void writeRight(std::string_view text, size_t width);
  void newline() { put('\n'); }

  // Hands every block of bytes to `mirror` as it goes to the file, and an
  // empty block once the file is closed: for a copy in another form made
  // as the file is written.
  void setMirror(std::function<void(std::string_view)> mirror) { mirror_ = std::move(mirror); }

  // Flushes and closes. False (with the first error's reason) when any write
  // failed or the close failed.
  bool close(std::string* err);
  // True while no write has failed so far.
  bool ok() const { return error_.empty(); }
  // The system's reason for the first failed write, or empty.
  const std::string& error() const { return error_; }

 private:
  void flushBuffer();
  std::function<void(std::string_view)> mirror_;
  int fd_ = -1;
  bool owned_ = true;
  bool writeBehind_ = false;
  uint64_t written_ = 0;     // bytes written to fd_ since it was taken
  uint64_t behindFrom_ = 0;  // where the pages not yet sent to the disk begin
  char* buf_;
  size_t len_ = 0;
  std::string error_;
};

}  // namespace kel
