// The stand-in sorter behind "sort.exe <IN >OUT" and "qsort.exe IN OUT".
//
// Order: ascending by the line's bytes with ASCII a-z folded to A-Z; lines
// equal under that folding go by their raw bytes, so the output does not
// depend on the input order. The line end ("\n" or "\r\n") is not part of
// the compared text and stays with its line. When the input's last line has
// no line end, neither has the output's last line: the line that lacked one
// takes the line end of the line that ends up last, so the output is exactly
// the input's bytes, regrouped.
//
// The whole input is read into one buffer, the lines are sorted as views
// into it, and the result is written with one buffer.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "documents/count_format.h"
#include "platform/file_ops.h"
#include "platform/out_of_memory.h"

#ifndef KEL_SORT_FILES
#define KEL_SORT_FILES 0
#endif

namespace kel {
namespace {

constexpr auto kFold = [] {
  struct Table {
    unsigned char c[256];
  } t{};
  for (int i = 0; i < 256; ++i) {
    t.c[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
  }
  return t;
}();

struct Line {
  uint64_t key;       // the first eight folded bytes, big-endian, zero-padded
  const char* text;   // the line without its line end
  size_t length;
  uint32_t endLength;  // 0, 1 ("\n") or 2 ("\r\n")
};

uint64_t foldedKey(const char* p, size_t n) {
  uint64_t k = 0;
  size_t m = n < 8 ? n : 8;
  for (size_t i = 0; i < m; ++i) k |= uint64_t{kFold.c[static_cast<unsigned char>(p[i])]} << (56 - 8 * i);
  return k;
}

bool lineBefore(const Line& a, const Line& b) {
  if (a.key != b.key) return a.key < b.key;
  const auto* pa = reinterpret_cast<const unsigned char*>(a.text);
  const auto* pb = reinterpret_cast<const unsigned char*>(b.text);
  size_t n = a.length < b.length ? a.length : b.length;
  for (size_t i = 8 < n ? 8 : n; i < n; ++i) {
    unsigned char x = kFold.c[pa[i]], y = kFold.c[pb[i]];
    if (x != y) return x < y;
  }
  if (a.length != b.length) return a.length < b.length;
  if (int c = std::memcmp(a.text, b.text, a.length)) return c < 0;
  // Same text: the line end decides ("" < "\n" < "\r\n" by its bytes).
  return std::string_view(a.text + a.length, a.endLength) < std::string_view(b.text + b.length, b.endLength);
}

// A byte block that is not cleared first: every byte gets written anyway.
struct Bytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

bool readAll(int fd, Bytes* buf, std::string* err) {
  struct stat st;
  size_t room = 1 << 20;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    room = static_cast<size_t>(st.st_size) + 1;  // one read, and one that sees the end
  }
  buf->data.reset(new char[room]);
  for (;;) {
    if (buf->size == room) {
      room *= 2;
      std::unique_ptr<char[]> bigger(new char[room]);
      std::memcpy(bigger.get(), buf->data.get(), buf->size);
      buf->data = std::move(bigger);
    }
    ssize_t n = read(fd, buf->data.get() + buf->size, room - buf->size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = systemReason(errno);
      return false;
    }
    if (n == 0) break;
    buf->size += static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const char* p, size_t n, std::string* err) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = systemReason(errno);
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::vector<Line> splitLines(const Bytes& in) {
  std::vector<Line> lines;
  const char* p = in.data.get();
  const char* end = p + in.size;
  lines.reserve(in.size / 64 + 1);
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    Line l;
    l.text = p;
    if (nl) {
      bool cr = nl > p && nl[-1] == '\r';
      l.length = static_cast<size_t>(nl - p) - (cr ? 1 : 0);
      l.endLength = cr ? 2 : 1;
      p = nl + 1;
    } else {
      l.length = static_cast<size_t>(end - p);
      l.endLength = 0;
      p = end;
    }
    l.key = foldedKey(l.text, l.length);
    lines.push_back(l);
  }
  return lines;
}

// The sorted lines as one block of bytes. At most one line (the input's
// last) has no line end.
Bytes joinLines(const std::vector<Line>& lines, size_t total) {
  Bytes out;
  out.data.reset(new char[total]);
  out.size = total;
  char* q = out.data.get();
  const size_t last = lines.size() - 1;
  size_t unterminated = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].endLength == 0) unterminated = i;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    std::memcpy(q, l.text, l.length);
    q += l.length;
    const Line* endOf = &l;
    if (unterminated != lines.size()) {
      if (i == last) continue;  // its end went to the unterminated line
      if (i == unterminated) endOf = &lines[last];
    }
    std::memcpy(q, endOf->text + endOf->length, endOf->endLength);
    q += endOf->endLength;
  }
  return out;
}

int fail(const char* prog, const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", prog, what.c_str(), reason.c_str());
  return 1;
}

// What the sorter was doing when memory ran out: the line names it.
struct Progress {
  const char* doing = "reading";
  int64_t lines = -1;  // known once the input is read
};

int sortLines(int argc, char** argv, Progress* progress) {
  const char* prog = KEL_SORT_FILES ? "qsort.exe" : "sort.exe";
  const int wantArgs = KEL_SORT_FILES ? 2 : 0;
  if (argc - 1 != wantArgs) {
    std::fprintf(stderr, KEL_SORT_FILES ? "usage: %s IN OUT\n" : "usage: %s <IN >OUT\n", prog);
    return 2;
  }
  std::string inName = KEL_SORT_FILES ? argv[1] : "standard input";
  std::string outName = KEL_SORT_FILES ? argv[2] : "standard output";
  std::string err;

  int inFd = 0;
  if (KEL_SORT_FILES) {
    inFd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (inFd < 0) return fail(prog, inName, systemReason(errno));
  }
  Bytes in;
  if (!readAll(inFd, &in, &err)) return fail(prog, inName, err);
  if (KEL_SORT_FILES) close(inFd);

  progress->doing = "sorting";
  progress->lines = 0;
  for (const char* p = in.data.get(), *end = p + in.size; p < end; ++progress->lines) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = nl ? static_cast<const char*>(nl) + 1 : end;
  }
  Bytes out;
  if (in.size != 0) {
    std::vector<Line> lines = splitLines(in);
    std::sort(lines.begin(), lines.end(), lineBefore);
    out = joinLines(lines, in.size);
  }

  int outFd = 1;
  if (KEL_SORT_FILES) {
    outFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) return fail(prog, outName, systemReason(errno));
  }
  bool ok = writeAll(outFd, out.data.get(), out.size, &err);
  if (close(outFd) != 0 && ok) {
    ok = false;
    err = systemReason(errno);
  }
  if (!ok) {
    // Half a sorted file would pass for a whole one.
    if (KEL_SORT_FILES) unlink(argv[2]);
    return fail(prog, outName, err);
  }
  return 0;
}

}  // namespace
}  // namespace kel

int main(int argc, char** argv) {
  using namespace kel;
  forbidCoreFiles();
  Progress progress;
  try {
    return sortLines(argc, argv, &progress);
  } catch (const std::bad_alloc&) {
    // The memory is back once the sort is given up: the line can be made.
    const bool reading = progress.lines < 0;
    std::string reason = std::string("out of memory ") + progress.doing;
    if (!reading) reason += std::string(" ") + CountText(progress.lines).c_str() + (progress.lines == 1 ? " line" : " lines");
    const char* name = KEL_SORT_FILES ? argv[reading ? 1 : 2] : reading ? "standard input" : "standard output";
    return fail(KEL_SORT_FILES ? "qsort.exe" : "sort.exe", name, reason);
  }
}
