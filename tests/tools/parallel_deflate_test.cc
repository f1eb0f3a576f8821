#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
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

struct Deflated {
  std::string bytes;
  DeflatedStream stream;
};

// The stream of `in`, read from a file, in pieces of `piece` on `threads`
// threads.
Deflated deflated(const std::string& in, size_t piece, unsigned threads) {
  Deflated d;
  int fd = memfd_create("in", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  lseek(fd, 0, SEEK_SET);
  std::string err;
  auto sink = [&d](const char* p, size_t n, std::string*) {
    d.bytes.append(p, n);
    return true;
  };
  EXPECT_TRUE(deflateStream(fd, 6, sink, &d.stream, &err, piece, threads)) << err;
  close(fd);
  return d;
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
    // More pieces than the slots of three threads: slots are used again.
    for (unsigned threads : {3u, 1u}) {
      Deflated d = deflated(in, 4096, threads);
      bool ended = false;
      EXPECT_TRUE(inflateRaw(d.bytes, &ended) == in);
      EXPECT_TRUE(ended);
      EXPECT_EQ(d.stream.crc, crc32_z(0, reinterpret_cast<const Bytef*>(in.data()), in.size()));
      EXPECT_EQ(d.stream.in, in.size());
      EXPECT_EQ(d.stream.out, d.bytes.size());
    }
  }
  // Primed with the window before it, a piece that repeats the one before
  // costs next to nothing; unprimed, each would cost its own size.
  std::string block;
  for (int i = 0; i < 4096; ++i) block += static_cast<char>(rng());
  std::string repeated;
  for (int i = 0; i < 10; ++i) repeated += block;
  EXPECT_LT(deflated(repeated, 4096, 3).bytes.size(), 2u * 4096);
}

// A sink that fails ends the stream with its reason, as a failure to write.
TEST(ParallelDeflate, ASinkThatFailsEndsTheStream) {
  int fd = memfd_create("in", 0);
  ASSERT_GE(fd, 0);
  std::string in(100000, 'z');
  ASSERT_EQ(write(fd, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  lseek(fd, 0, SEEK_SET);
  int calls = 0;
  auto sink = [&calls](const char*, size_t, std::string* err) {
    *err = "No space left on device";
    return ++calls < 3;
  };
  DeflatedStream d;
  std::string err;
  EXPECT_FALSE(deflateStream(fd, 6, sink, &d, &err, 4096, 2));
  EXPECT_EQ(err, "No space left on device");
  EXPECT_FALSE(d.readFailed);
  EXPECT_EQ(calls, 3);
  close(fd);
}

}  // namespace
}  // namespace kel
