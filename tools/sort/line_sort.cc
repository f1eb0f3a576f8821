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
// An input that fits the memory budget (kBudget, or KEL_SORT_MEMORY bytes
// when that is set) is read into one buffer, its lines sorted as views into
// it and written out through one buffer. A larger one is read a budget at a
// time; each piece is sorted and written as a run to an unnamed temporary
// file in the output's directory (the work directory), and the runs are
// merged. Unnamed, the runs vanish with the process, however it ends.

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
  uint64_t key;      // the first eight folded bytes, big-endian, zero-padded
  const char* text;  // the line without its line end
  size_t length;
  uint32_t endLength;  // 0, 1 ("\n") or 2 ("\r\n")
};

uint64_t foldedKey(const char* p, size_t n) {
  uint64_t k = 0;
  size_t m = n < 8 ? n : 8;
  for (size_t i = 0; i < m; ++i)
    k |= uint64_t{kFold.c[static_cast<unsigned char>(p[i])]} << (56 - 8 * i);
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
  return std::string_view(a.text + a.length, a.endLength) <
         std::string_view(b.text + b.length, b.endLength);
}

// Input read at a time and held sorted at most: with the lines' index
// (a third of the text again) a sorter stays near 24 MiB.
constexpr size_t kBudget = size_t{16} << 20;
// Runs merged at once, each read through its own buffer.
constexpr size_t kFanIn = 32;
constexpr size_t kRunBuffer = size_t{256} << 10;

size_t budget() {
  if (const char* v = std::getenv("KEL_SORT_MEMORY")) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(v, &end, 10);
    if (end != v && *end == 0 && n > 0) return static_cast<size_t>(n);
  }
  return kBudget;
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

// Reads until `room` bytes or the end; false with the reason.
bool readSome(int fd, char* p, size_t room, size_t* got, bool* ended, std::string* err) {
  *got = 0;
  *ended = false;
  while (*got < room) {
    ssize_t n = read(fd, p + *got, room - *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = systemReason(errno);
      return false;
    }
    if (n == 0) {
      *ended = true;
      break;
    }
    *got += static_cast<size_t>(n);
  }
  return true;
}

Line lineAt(const char* p, const char* end, const char** next) {
  const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  Line l;
  l.text = p;
  if (nl) {
    bool cr = nl > p && nl[-1] == '\r';
    l.length = static_cast<size_t>(nl - p) - (cr ? 1 : 0);
    l.endLength = cr ? 2 : 1;
    *next = nl + 1;
  } else {
    l.length = static_cast<size_t>(end - p);
    l.endLength = 0;
    *next = end;
  }
  l.key = foldedKey(l.text, l.length);
  return l;
}

void splitLines(const char* p, const char* end, std::vector<Line>* lines) {
  lines->clear();
  while (p < end) lines->push_back(lineAt(p, end, &p));
}

// Buffered output. The input's unterminated line, wherever it sorts, takes
// the line end of the line written last, which goes out without one.
class Output {
 public:
  Output(int fd, std::string lastEnd, size_t lines)
      : fd_(fd), lastEnd_(std::move(lastEnd)), left_(lines), buf_(new char[kRunBuffer]) {}
  bool put(const Line& l, std::string* err) {
    --left_;
    std::string_view end(l.text + l.length, l.endLength);
    if (l.endLength == 0) end = lastEnd_;
    if (left_ == 0 && !lastEnd_.empty()) end = {};
    return add(l.text, l.length, err) && add(end.data(), end.size(), err);
  }
  bool flush(std::string* err) {
    bool ok = writeAll(fd_, buf_.get(), used_, err);
    used_ = 0;
    return ok;
  }

 private:
  bool add(const char* p, size_t n, std::string* err) {
    if (n == 0) return true;  // an empty line end: p may be null
    if (used_ + n > kRunBuffer) {
      if (!flush(err)) return false;
      if (n > kRunBuffer) return writeAll(fd_, p, n, err);
    }
    std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
    return true;
  }

  int fd_;
  std::string lastEnd_;  // empty when every line has its end
  size_t left_;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
};

// A sorted run: lines held in memory, or read back from its file.
class Run {
 public:
  // Lines in memory, sorted; they stay the caller's.
  explicit Run(const std::vector<Line>* lines) : held_(lines) {}
  // A file of sorted lines, every one with its line end.
  Run(int fd, size_t lines)
      : fd_(fd), lines_(lines), buf_(new char[kRunBuffer]), room_(kRunBuffer) {}
  Run(Run&& o) noexcept
      : held_(o.held_),
        at_(o.at_),
        fd_(o.fd_),
        lines_(o.lines_),
        buf_(std::move(o.buf_)),
        room_(o.room_),
        used_(o.used_),
        pos_(o.pos_),
        line_(o.line_) {
    o.fd_ = -1;
  }
  Run& operator=(Run&&) = delete;
  ~Run() {
    if (fd_ >= 0) close(fd_);
  }

  // Moves to the first or the next line; false at the end or on failure
  // (*err set).
  bool next(std::string* err) {
    if (held_) {
      if (at_ == held_->size()) return false;
      line_ = (*held_)[at_++];
      return true;
    }
    if (lines_ == 0) return false;
    const char* nl = static_cast<const char*>(std::memchr(buf_.get() + pos_, '\n', used_ - pos_));
    while (!nl) {
      // Not whole in the buffer: what is left goes to the front, more is
      // read behind it, and a line longer than the buffer grows it.
      std::memmove(buf_.get(), buf_.get() + pos_, used_ - pos_);
      used_ -= pos_;
      pos_ = 0;
      if (used_ == room_) {
        std::unique_ptr<char[]> bigger(new char[room_ * 2]);
        std::memcpy(bigger.get(), buf_.get(), used_);
        buf_ = std::move(bigger);
        room_ *= 2;
      }
      size_t got = 0;
      bool ended = false;
      if (!readSome(fd_, buf_.get() + used_, room_ - used_, &got, &ended, err)) return false;
      if (got == 0) {
        *err = "a temporary file ended early";
        return false;
      }
      const size_t from = used_;
      used_ += got;
      nl = static_cast<const char*>(std::memchr(buf_.get() + from, '\n', used_ - from));
    }
    const char* after = nullptr;
    line_ = lineAt(buf_.get() + pos_, nl + 1, &after);
    pos_ = static_cast<size_t>(after - buf_.get());
    --lines_;
    return true;
  }
  const Line& line() const { return line_; }

 private:
  const std::vector<Line>* held_ = nullptr;
  size_t at_ = 0;
  int fd_ = -1;
  size_t lines_ = 0;  // still to be read from the file
  std::unique_ptr<char[]> buf_;
  size_t room_ = 0, used_ = 0, pos_ = 0;
  Line line_{};
};

// An unnamed file for a run in `dir`; -1 with the reason.
int runFile(const std::string& dir, std::string* err) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    *err = systemReason(errno);
    return -1;
  }
  // A file system without unnamed files: a name, gone at once.
  for (int i = 0; i < 100; ++i) {
    std::string name = dir + "/.sort-run." + std::to_string(getpid()) + "-" + std::to_string(i);
    fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      unlink(name.c_str());
      return fd;
    }
    if (errno != EEXIST) break;
  }
  *err = systemReason(errno);
  return -1;
}

struct RunFile {
  int fd;
  size_t lines;
};

// Merges `runs` into `out` in order.
bool merge(std::vector<Run>& runs, Output& out, std::string* err) {
  auto after = [&runs](size_t a, size_t b) { return lineBefore(runs[b].line(), runs[a].line()); };
  std::vector<size_t> heap;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].next(err))
      heap.push_back(i);
    else if (!err->empty())
      return false;
  }
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    size_t i = heap.back();
    if (!out.put(runs[i].line(), err)) return false;
    if (runs[i].next(err)) {
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      if (!err->empty()) return false;
      heap.pop_back();
    }
  }
  return out.flush(err);
}

// What can go wrong, and with which file.
enum class Where { kInput, kOutput, kWork };

// The input, sorted: the runs written out (every line with its end), and
// the last piece, which stays in memory (the whole input when it fits).
struct Sorted {
  std::vector<RunFile> files;
  std::unique_ptr<char[]> last;
  std::vector<Line> lastLines;
  size_t lines = 0;
  // The largest of the runs' last lines, copied with its line end: the line
  // that ends up last overall is it or the last piece's.
  std::string topText;
  uint32_t topEnd = 0;
  bool anyTop = false;

  ~Sorted() {
    for (RunFile& f : files) close(f.fd);
  }
  Line top() const {
    const size_t length = topText.size() - topEnd;
    return Line{foldedKey(topText.data(), length), topText.data(), length, topEnd};
  }
  void offerTop(const Line& l) {
    if (anyTop && !lineBefore(top(), l)) return;
    topText.assign(l.text, l.length + l.endLength);
    topEnd = l.endLength;
    anyTop = true;
  }
  // The line end the input's unterminated line takes, or empty when every
  // line has one.
  std::string lastEnd() const {
    bool unterminated =
        !lastLines.empty() && std::any_of(lastLines.begin(), lastLines.end(),
                                          [](const Line& l) { return l.endLength == 0; });
    if (!unterminated) return "";
    const Line& mine = lastLines.back();
    if (anyTop) {
      if (lineBefore(mine, top())) return topEnd == 2 ? "\r\n" : "\n";
    }
    return std::string(mine.text + mine.length, mine.endLength);
  }
};

bool writeRun(const std::vector<Line>& lines, int fd, std::string* err) {
  Output run(fd, "", lines.size());
  for (const Line& l : lines) {
    if (!run.put(l, err)) return false;
  }
  if (!run.flush(err)) return false;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    *err = systemReason(errno);
    return false;
  }
  return true;
}

// Reads the input a budget at a time; each full piece is sorted and written
// to a run file, the last one sorted in memory.
// *counted becomes the number of lines once the whole input is read, before
// the last piece is split (the step that needs memory for its index).
bool sortPieces(int in, const std::string& workDir, Sorted* s, Where* where, std::string* err,
                int64_t* counted, const char** doing) {
  size_t size = budget() + 1;  // one more: an input of the budget is read to its end
  s->last.reset(new char[size]);
  size_t used = 0;
  for (;;) {
    size_t got = 0;
    bool ended = false;
    if (!readSome(in, s->last.get() + used, size - used, &got, &ended, err)) {
      *where = Where::kInput;
      return false;
    }
    used += got;
    char* p = s->last.get();
    if (ended) {
      int64_t lines = 0;
      for (const char *q = p, *end = p + used; q < end; ++lines) {
        const void* nl = std::memchr(q, '\n', static_cast<size_t>(end - q));
        q = nl ? static_cast<const char*>(nl) + 1 : end;
      }
      *counted = static_cast<int64_t>(s->lines) + lines;
      *doing = "sorting";
      splitLines(p, p + used, &s->lastLines);
      std::sort(s->lastLines.begin(), s->lastLines.end(), lineBefore);
      s->lines += s->lastLines.size();
      return true;
    }
    // A full buffer: its whole lines make a run, the rest moves up.
    const char* cut = static_cast<const char*>(memrchr(p, '\n', used));
    if (!cut) {
      // One line longer than the budget: the buffer grows to hold it.
      std::unique_ptr<char[]> bigger(new char[size * 2]);
      std::memcpy(bigger.get(), p, used);
      s->last = std::move(bigger);
      size *= 2;
      continue;
    }
    const size_t whole = static_cast<size_t>(cut + 1 - p);
    std::vector<Line>& lines = s->lastLines;
    splitLines(p, p + whole, &lines);
    std::sort(lines.begin(), lines.end(), lineBefore);
    int fd = runFile(workDir, err);
    if (fd < 0) {
      *where = Where::kWork;
      return false;
    }
    s->files.push_back({fd, lines.size()});
    s->lines += lines.size();
    if (!writeRun(lines, fd, err)) {
      *where = Where::kWork;
      return false;
    }
    s->offerTop(lines.back());
    std::memmove(p, p + whole, used - whole);
    used -= whole;
  }
}

// Merges the oldest runs into one until few enough are left to merge at once.
bool narrowRuns(Sorted* s, const std::string& workDir, std::string* err) {
  while (s->files.size() + 1 > kFanIn) {
    std::vector<Run> runs;
    size_t lines = 0;
    for (size_t i = 0; i < kFanIn; ++i) {
      runs.emplace_back(s->files[i].fd, s->files[i].lines);
      lines += s->files[i].lines;
    }
    s->files.erase(s->files.begin(), s->files.begin() + kFanIn);  // the runs own them now
    int fd = runFile(workDir, err);
    if (fd < 0) return false;
    s->files.push_back({fd, lines});
    Output out(fd, "", lines);
    if (!merge(runs, out, err)) return false;
    if (lseek(fd, 0, SEEK_SET) != 0) {
      *err = systemReason(errno);
      return false;
    }
  }
  return true;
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
  // Runs go beside the output: the work directory.
  std::string workDir = ".";
  if (KEL_SORT_FILES) {
    std::string_view out = argv[2];
    size_t slash = out.find_last_of('/');
    if (slash != std::string_view::npos)
      workDir = slash == 0 ? "/" : std::string(out.substr(0, slash));
  }
  std::string err;

  int inFd = 0;
  if (KEL_SORT_FILES) {
    inFd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (inFd < 0) return fail(prog, inName, systemReason(errno));
  }
  Sorted sorted;
  Where where = Where::kInput;
  if (!sortPieces(inFd, workDir, &sorted, &where, &err, &progress->lines, &progress->doing)) {
    return fail(prog, where == Where::kInput ? inName : workDir, err);
  }
  if (KEL_SORT_FILES) close(inFd);
  progress->doing = "sorting";
  progress->lines = static_cast<int64_t>(sorted.lines);
  if (!narrowRuns(&sorted, workDir, &err)) return fail(prog, workDir, err);

  int outFd = 1;
  if (KEL_SORT_FILES) {
    outFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (outFd < 0) return fail(prog, outName, systemReason(errno));
  }
  std::vector<Run> runs;
  for (const RunFile& f : sorted.files) runs.emplace_back(f.fd, f.lines);
  sorted.files.clear();  // the runs own them now
  runs.emplace_back(&sorted.lastLines);
  Output out(outFd, sorted.lastEnd(), sorted.lines);
  bool ok = merge(runs, out, &err);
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
    if (!reading)
      reason += std::string(" ") + CountText(progress.lines).c_str() +
                (progress.lines == 1 ? " line" : " lines");
    const char* name = KEL_SORT_FILES ? argv[reading ? 1 : 2]
                       : reading      ? "standard input"
                                      : "standard output";
    return fail(KEL_SORT_FILES ? "qsort.exe" : "sort.exe", name, reason);
  }
}
