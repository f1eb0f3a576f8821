#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_text.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

struct Piece {
  std::string text;
  bool reachedEnd;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{\"" << p.text << "\", " << p.reachedEnd << "}";
}

// Reads `bytes` to the end with `limit`, returning every read (the last one
// is the one that reached the end). The copying and the viewing read must
// agree on every piece.
std::vector<Piece> readAll(const std::string& bytes, size_t limit) {
  testing::TempDir dir;
  DosReader copying, viewing;
  std::string err;
  std::string path = dir.write("f", bytes);
  EXPECT_TRUE(copying.open(path, &err)) << err;
  EXPECT_TRUE(viewing.open(path, &err)) << err;
  std::vector<Piece> pieces;
  std::vector<char> buf(limit + 1);
  for (int guard = 0; guard < 100000; ++guard) {
    LineRead lr = copying.readLine(buf.data(), limit);
    pieces.push_back({std::string(buf.data(), lr.length), lr.reachedEnd});
    LineView lv = viewing.readLineView(limit);
    EXPECT_EQ(pieces.back(), (Piece{std::string(lv.view()), lv.reachedEnd}));
    if (lr.reachedEnd) break;
  }
  return pieces;
}

TEST(DosReader, TranslatesAndLimitsLines) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t limit;
    std::vector<Piece> want;
  } cases[] = {
      {"CR LF is one line end", "ab\r\ncd\r\n", 79, {{"ab\n", false}, {"cd\n", false}, {"", true}}},
      {"lone LF ends a line", "ab\ncd\n", 79, {{"ab\n", false}, {"cd\n", false}, {"", true}}},
      {"lone CR is ordinary", "a\rb\r\n", 79, {{"a\rb\n", false}, {"", true}}},
      {"CR CR LF", "a\r\r\n", 79, {{"a\r\n", false}, {"", true}}},
      {"last line without line end reaches the end", "ab\r\ncd", 79,
       {{"ab\n", false}, {"cd", true}}},
      {"Ctrl-Z ends the file", "ab\r\ncd\x1a" "ef\r\n", 79, {{"ab\n", false}, {"cd", true}}},
      {"Ctrl-Z after a line end", "ab\r\n\x1a", 79, {{"ab\n", false}, {"", true}}},
      {"CR before Ctrl-Z stays", "a\r\x1a", 79, {{"a\r", true}}},
      {"CR at the very end stays", "a\r", 79, {{"a\r", true}}},
      {"empty file", "", 79, {{"", true}}},
      {"limit splits a long line", "abcdef\r\n", 4, {{"abcd", false}, {"ef\n", false}, {"", true}}},
      {"limit met exactly before the line end", "abcd\r\n", 4,
       {{"abcd", false}, {"\n", false}, {"", true}}},
      {"limit met exactly at the end of the file", "abcd", 4, {{"abcd", false}, {"", true}}},
      {"CR LF counts as one character against the limit", "abc\r\n", 4, {{"abc\n", false}, {"", true}}},
      {"empty lines", "\r\n\n", 79, {{"\n", false}, {"\n", false}, {"", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readAll(c.bytes, c.limit), c.want) << c.what;
  }
}

TEST(DosReader, LinesAcrossBlockBoundaries) {
  // CR LF pairs and lines that straddle the 64 KiB blocks.
  std::string bytes;
  std::vector<Piece> want;
  for (int i = 0; bytes.size() < 200000; ++i) {
    std::string line(1 + (i * 7919) % 83, static_cast<char>('A' + i % 26));
    bytes += line + "\r\n";
    want.push_back({line + "\n", false});
  }
  want.push_back({"", true});
  EXPECT_EQ(readAll(bytes, 84), want);
}

TEST(DosReader, LimitsBeyondOneView) {
  // A configuration line may be longer than one view: the copying read
  // joins views, and a CR LF at the seam is still one line end.
  std::string line(DosReader::kMaxViewLimit - 1, 'x');
  testing::TempDir dir;
  DosReader r;
  ASSERT_TRUE(r.open(dir.write("f", line + "\r\n" + line + "yz\r\n"), nullptr));
  std::vector<char> buf(3 * DosReader::kMaxViewLimit + 1);
  LineRead a = r.readLine(buf.data(), 3 * DosReader::kMaxViewLimit);
  EXPECT_EQ(std::string(buf.data(), a.length), line + "\n");
  LineRead b = r.readLine(buf.data(), 3 * DosReader::kMaxViewLimit);
  EXPECT_EQ(std::string(buf.data(), b.length), line + "yz\n");
  EXPECT_FALSE(b.reachedEnd);
}

// The translation one character at a time, as the header states it: the
// reference the block reader must match on every piece.
std::vector<Piece> referenceRead(std::string bytes, size_t limit) {
  if (size_t z = bytes.find('\x1a'); z != std::string::npos) bytes.resize(z);
  std::vector<Piece> pieces;
  size_t i = 0;
  while (true) {
    std::string piece;
    bool ended = false;
    while (piece.size() < limit) {
      if (i == bytes.size()) {
        ended = true;
        break;
      }
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        piece += '\n';
        i += 2;
        break;
      }
      piece += bytes[i++];
      if (piece.back() == '\n') break;
    }
    pieces.push_back({piece, ended});
    if (ended) return pieces;
  }
}

TEST(DosReader, NearlyStandardLinesAnywhereInTheBuffer) {
  // Lines of 80 characters and CR LF are common enough to be read apart:
  // those and their near misses, at every offset against a buffer refill.
  const std::string x80(80, 'x');
  auto lfAt = [&](size_t col) { return x80.substr(0, col) + "\n" + x80.substr(col + 1) + "\r\n"; };
  const std::vector<std::string> variants = {
      x80 + "\r\n",                                         // standard
      lfAt(0), lfAt(21), lfAt(40), lfAt(55), lfAt(70),        // LF before column 80
      x80.substr(0, 79) + "\n\r\n",                          // LF in column 79
      x80.substr(0, 79) + "\r\r\n",                          // CR before the CR LF
      x80 + "\r\r\n",                                        // CR CR LF after 80
      x80 + "\rx\r\n",                                       // lone CR after 80
      x80 + "\n",                                            // bare LF after 80
      x80 + "x\r\n",                                         // 81 characters
      x80.substr(0, 79) + "\r\n",                            // 79 characters
      x80 + "yyyy\r\n",                                      // past the limit
  };
  for (size_t shift = 0; shift < 84; ++shift) {
    for (bool mixed : {false, true}) {
      std::string bytes = std::string(shift, 's') + "\r\n";
      for (int i = 0; bytes.size() < 72 * 1024; ++i)
        bytes += mixed ? variants[(i * 7 + i / 11) % variants.size()] : variants[0];
      bytes += x80 + "\r";  // ends inside a standard line
      ASSERT_EQ(readAll(bytes, 84), referenceRead(bytes, 84)) << "shift " << shift << mixed;
    }
  }
  // The Ctrl-Z that ends the file, in or right after a standard line, deep
  // in the buffer or past a refill, with standard lines after it.
  for (size_t lines : {1, 900, 1200}) {
    for (size_t col : {0, 1, 50, 79, 80, 81}) {
      std::string bytes;
      for (size_t i = 0; i < lines; ++i) bytes += x80 + "\r\n";
      std::string cut = x80 + "\r\n";
      cut[col] = '\x1a';
      bytes += cut + x80 + "\r\n\x1a" + x80 + "\r\n";
      ASSERT_EQ(readAll(bytes, 84), referenceRead(bytes, 84)) << lines << " " << col;
    }
  }
}

TEST(DosReader, OpenFailuresGiveTheReason) {
  testing::TempDir dir;
  DosReader r;
  std::string err;
  EXPECT_FALSE(r.open(dir.file("missing"), &err));
  EXPECT_EQ(err, "No such file or directory");
  EXPECT_FALSE(r.open(dir.path(), &err));
  EXPECT_EQ(err, "Is a directory");
}

TEST(DosWriter, WritesCrLfAndFixedWidths) {
  testing::TempDir dir;
  DosWriter w;
  ASSERT_TRUE(w.create(dir.file("out"), nullptr));
  w.write("a\nb");
  w.newline();
  w.writeLeft("abcdef", 4);
  w.writeLeft("ab", 4);
  w.writeRight("ab", 4);
  w.writeRight("abcdef", 4);
  w.put('\n');
  std::string err;
  ASSERT_TRUE(w.close(&err)) << err;
  EXPECT_EQ(dir.read("out"), "a\r\nb\r\nabcdab    ababcd\r\n");
}

TEST(DosWriter, LargeOutputIsComplete) {
  testing::TempDir dir;
  DosWriter w;
  ASSERT_TRUE(w.create(dir.file("out"), nullptr));
  std::string line(79, 'x');
  for (int i = 0; i < 5000; ++i) {
    w.writeLeft(line, 79);
    w.newline();
  }
  ASSERT_TRUE(w.close(nullptr));
  EXPECT_EQ(dir.read("out").size(), 5000u * 81);
}

TEST(DosWriter, ReportsAFullDevice) {
  DosWriter w;
  ASSERT_TRUE(w.create("/dev/full", nullptr));
  w.write(std::string(100, 'x'));
  std::string err;
  EXPECT_FALSE(w.close(&err));
  EXPECT_EQ(err, "No space left on device");
}

TEST(DosWriter, CreateFailureGivesTheReason) {
  testing::TempDir dir;
  DosWriter w;
  std::string err;
  EXPECT_FALSE(w.create(dir.file("no/such/dir"), &err));
  EXPECT_EQ(err, "No such file or directory");
}

}  // namespace
}  // namespace kel
