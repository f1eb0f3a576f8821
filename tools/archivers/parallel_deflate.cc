#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace kel {

namespace {

constexpr size_t kDefaultPiece = size_t{1} << 20;
constexpr size_t kWindow = 32768;

struct Piece {
  std::string out;
  uint32_t crc = 0;
  std::string error;
  bool outOfMemory = false;
};

void deflatePiece(std::string_view data, size_t begin, size_t end, bool last, int level,
                  Piece* piece) {
  z_stream s{};
  if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    piece->error = "cannot start the compressor";
    return;
  }
  const auto* base = reinterpret_cast<const Bytef*>(data.data());
  if (begin > 0) {
    size_t from = begin > kWindow ? begin - kWindow : 0;
    deflateSetDictionary(&s, base + from, static_cast<uInt>(begin - from));
  }
  piece->crc = static_cast<uint32_t>(crc32_z(0, base + begin, end - begin));
  piece->out.resize(deflateBound(&s, end - begin) + 64);
  s.next_in = const_cast<Bytef*>(base + begin);
  s.avail_in = static_cast<uInt>(end - begin);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  size_t written = 0;
  while (true) {
    s.next_out = reinterpret_cast<Bytef*>(piece->out.data() + written);
    s.avail_out = static_cast<uInt>(piece->out.size() - written);
    int rc = deflate(&s, flush);
    written = piece->out.size() - s.avail_out;
    if (rc == Z_STREAM_END || (!last && rc == Z_OK && s.avail_out > 0 && s.avail_in == 0)) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      piece->error = "the compressor failed";
      break;
    }
    piece->out.resize(piece->out.size() * 2);
  }
  piece->out.resize(written);
  deflateEnd(&s);
}

}  // namespace

bool deflateInPieces(std::string_view data, int level, DeflatedData* out, std::string* err,
                     size_t pieceSize, unsigned threads) {
  // zlib counts a call's input in 32 bits.
  if (pieceSize == 0 || pieceSize > (size_t{1} << 30)) pieceSize = kDefaultPiece;
  const size_t count = std::max<size_t>(1, (data.size() + pieceSize - 1) / pieceSize);
  std::vector<Piece> pieces(count);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      size_t begin = i * pieceSize;
      size_t end = std::min(data.size(), begin + pieceSize);
      try {
        deflatePiece(data, begin, end, i + 1 == count, level, &pieces[i]);
      } catch (const std::bad_alloc&) {
        // Thrown again below: in a thread of its own it would end the
        // program with the runtime's text.
        pieces[i].outOfMemory = true;
      }
    }
  };
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, count));
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there do the rest
    }
  }
  work();
  for (std::thread& t : workers) t.join();

  size_t total = 0;
  for (const Piece& p : pieces) {
    if (p.outOfMemory) throw std::bad_alloc();
    if (!p.error.empty()) {
      *err = p.error;
      return false;
    }
    total += p.out.size();
  }
  out->bytes.clear();
  out->bytes.reserve(total);
  uLong crc = 0;
  for (size_t i = 0; i < count; ++i) {
    out->bytes += pieces[i].out;
    size_t len = std::min(data.size(), (i + 1) * pieceSize) - std::min(data.size(), i * pieceSize);
    crc = i == 0 ? pieces[i].crc : crc32_combine(crc, pieces[i].crc, static_cast<z_off_t>(len));
  }
  out->crc = static_cast<uint32_t>(crc);
  return true;
}

}  // namespace kel
