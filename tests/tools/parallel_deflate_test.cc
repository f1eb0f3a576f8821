#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "parallel_deflate.h"

namespace kel {
namespace {

// Inflates a raw stream; *ended tells whether it ended properly.
std::string inflateRaw(const std::string& in, bool* ended) {
  z_stream s{};
  inflateInit2(&s, -15);
  std::string out(1 << 16, '\0');
  size_t have = 0;
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (have == out.size()) out.resize(out.size() * 2);
    s.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    s.avail_out = static_cast<uInt>(out.size() - have);
    rc = inflate(&s, Z_NO_FLUSH);
    have = out.size() - s.avail_out;
    if (rc == Z_BUF_ERROR && s.avail_out > 0) break;  // input ran out
    if (rc == Z_BUF_ERROR) rc = Z_OK;
  }
  *ended = rc == Z_STREAM_END && s.avail_in == 0;
  inflateEnd(&s);
  out.resize(have);
  return out;
}

// Pieces of 4 KiB on three threads: the joins fall inside matches, at the
// end of the input and right on it.
TEST(ParallelDeflate, PiecesJoinIntoOneStreamOfTheWholeInput) {
  std::mt19937 rng(5);
  std::string mixed;
  while (mixed.size() < 200000) {
    if (rng() % 2) mixed += std::string(1 + rng() % 300, static_cast<char>(' ' + rng() % 3));
    else for (int i = 0; i < 50; ++i) mixed += static_cast<char>(rng());
  }
  const std::string inputs[] = {"", "a", std::string(3 * 4096, 'x'), std::string(3 * 4096 + 7, 'y'),
                                mixed};
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in.size());
    DeflatedData d;
    std::string err;
    ASSERT_TRUE(deflateInPieces(in, 6, &d, &err, 4096, 3)) << err;
    bool ended = false;
    EXPECT_TRUE(inflateRaw(d.bytes, &ended) == in);
    EXPECT_TRUE(ended);
    EXPECT_EQ(d.crc, crc32_z(0, reinterpret_cast<const Bytef*>(in.data()), in.size()));
  }
  // Primed with the window before it, a piece that repeats the one before
  // costs next to nothing; unprimed, each would cost its own size.
  std::string block;
  for (int i = 0; i < 4096; ++i) block += static_cast<char>(rng());
  std::string repeated;
  for (int i = 0; i < 10; ++i) repeated += block;
  DeflatedData d;
  std::string err;
  ASSERT_TRUE(deflateInPieces(repeated, 6, &d, &err, 4096, 3));
  EXPECT_LT(d.bytes.size(), 2u * 4096);
}

}  // namespace
}  // namespace kel
