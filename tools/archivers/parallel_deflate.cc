#include "parallel_deflate.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/command.h"
#include "platform/file_ops.h"

namespace kel {

namespace {

// 256 KiB: two pieces per thread in flight stay near 20 MiB on 15 cores,
// and priming each with the window costs about a tenth more input.
constexpr size_t kDefaultPiece = size_t{256} << 10;
constexpr size_t kWindow = 32768;
// The empty final block (fixed codes, end of block) that ends the stream.
constexpr unsigned char kLastBlock[] = {0x03, 0x00};

struct Slot {
  enum class State { kFree, kFilled, kDone };
  std::unique_ptr<char[]> in;  // the window before the piece, then the piece
  size_t window = 0;
  size_t size = 0;  // of the piece
  std::vector<char> out;
  uint32_t crc = 0;
  bool failed = false;
  bool outOfMemory = false;
  State state = State::kFree;
};

// One thread's compressor, reset for each piece.
class Deflater {
 public:
  explicit Deflater(int level) {
    const int rc = deflateInit2(&s_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    ok_ = rc == Z_OK;
    noMemory_ = rc == Z_MEM_ERROR;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&s_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void run(Slot* slot) {
    slot->failed = true;
    if (noMemory_) throw std::bad_alloc();  // zlib's own memory: told as any other
    if (!ok_ || deflateReset(&s_) != Z_OK) return;
    auto* base = reinterpret_cast<Bytef*>(slot->in.get());
    if (slot->window > 0) deflateSetDictionary(&s_, base, static_cast<uInt>(slot->window));
    Bytef* piece = base + slot->window;
    slot->crc = static_cast<uint32_t>(crc32_z(0, piece, slot->size));
    const size_t room = deflateBound(&s_, slot->size) + 64;
    if (slot->out.size() < room) slot->out.resize(room);
    s_.next_in = piece;
    s_.avail_in = static_cast<uInt>(slot->size);
    size_t written = 0;
    for (;;) {
      s_.next_out = reinterpret_cast<Bytef*>(slot->out.data() + written);
      s_.avail_out = static_cast<uInt>(slot->out.size() - written);
      int rc = deflate(&s_, Z_SYNC_FLUSH);
      written = slot->out.size() - s_.avail_out;
      if (rc != Z_OK && rc != Z_BUF_ERROR) return;
      if (s_.avail_in == 0 && s_.avail_out > 0) break;
      slot->out.resize(slot->out.size() * 2);
    }
    slot->out.resize(written);
    slot->failed = false;
  }

 private:
  z_stream s_{};
  bool ok_ = false;
  bool noMemory_ = false;
};

// Reads until `size` bytes or the end; false with errno on failure.
bool readPiece(int fd, char* p, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    ssize_t n = read(fd, p + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool deflateStream(int in, int level, const DeflateSink& sink, DeflatedStream* out,
                   std::string* err, size_t pieceSize, unsigned threads) {
  // zlib counts a call's input in 32 bits.
  if (pieceSize == 0 || pieceSize > (size_t{1} << 30)) pieceSize = kDefaultPiece;
  if (threads == 0) threads = usableProcessors();
  *out = DeflatedStream{};

  std::vector<Slot> slots(2 * threads);
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t filled = 0;  // pieces read
  uint64_t taken = 0;   // pieces a thread has taken to compress
  bool stop = false;
  auto work = [&] {
    Deflater deflater(level);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || taken < filled; });
      if (taken == filled) return;  // stopped, nothing left to take
      Slot& slot = slots[taken++ % slots.size()];
      lock.unlock();
      try {
        deflater.run(&slot);
      } catch (const std::bad_alloc&) {
        // Thrown again by the caller's thread: in one of its own it would
        // end the program with the runtime's text.
        slot.failed = slot.outOfMemory = true;
      }
      lock.lock();
      slot.state = Slot::State::kDone;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there do the rest
    }
  }
  // Without any thread, this one compresses each piece as it is read.
  std::unique_ptr<Deflater> inline_;
  if (workers.empty()) inline_ = std::make_unique<Deflater>(level);

  bool ok = true, ended = false, outOfMemory = false;
  uint64_t written = 0;  // pieces handed to the sink
  std::unique_lock<std::mutex> lock(mutex);
  try {
    while (ok) {
      Slot& next = slots[written % slots.size()];
      if (written < filled && next.state == Slot::State::kDone) {
        lock.unlock();
        if (next.failed) {
          *err = "the compressor failed";
          outOfMemory = next.outOfMemory;
          ok = false;
        } else {
          ok = sink(next.out.data(), next.out.size(), err);
          out->crc = written == 0 ? next.crc
                                  : static_cast<uint32_t>(crc32_combine(
                                        out->crc, next.crc, static_cast<z_off_t>(next.size)));
          out->out += next.out.size();
        }
        lock.lock();
        next.state = Slot::State::kFree;
        ++written;
        continue;
      }
      if (ended) {
        if (written == filled) break;
        changed.wait(lock);
        continue;
      }
      Slot& fill = slots[filled % slots.size()];
      if (fill.state != Slot::State::kFree) {
        changed.wait(lock);
        continue;
      }
      lock.unlock();
      if (!fill.in) fill.in.reset(new char[kWindow + pieceSize]);
      // The window: the end of the piece before, which stays in its slot
      // until this one is filled.
      fill.window = 0;
      if (filled > 0) {
        const Slot& before = slots[(filled - 1) % slots.size()];
        const size_t have = before.window + before.size;
        fill.window = std::min(kWindow, have);
        std::memcpy(fill.in.get(), before.in.get() + have - fill.window, fill.window);
      }
      size_t got = 0;
      if (!readPiece(in, fill.in.get() + fill.window, pieceSize, &got)) {
        *err = systemReason(errno);
        out->readFailed = true;
        ok = false;
      }
      ended = got < pieceSize;
      out->in += got;
      lock.lock();
      if (ok && got > 0) {
        fill.size = got;
        fill.state = Slot::State::kFilled;
        ++filled;
        if (inline_) {
          inline_->run(&fill);
          fill.state = Slot::State::kDone;
          ++taken;
        }
        changed.notify_all();
      }
    }
  } catch (const std::bad_alloc&) {
    // The threads are stopped first: a running one would end the program.
    if (!lock.owns_lock()) lock.lock();
    outOfMemory = true;
    ok = false;
  }
  stop = true;
  changed.notify_all();
  lock.unlock();
  for (std::thread& t : workers) t.join();
  if (outOfMemory) throw std::bad_alloc();
  if (!ok) return false;
  if (!sink(reinterpret_cast<const char*>(kLastBlock), sizeof kLastBlock, err)) return false;
  out->out += sizeof kLastBlock;
  return true;
}

}  // namespace kel
