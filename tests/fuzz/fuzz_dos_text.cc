// DosReader on arbitrary bytes, with each line limit the program reads with
// (79: settings and Category File, 81: BBS ad, 84: KEL file and new_fil) and
// a random one, through readLine, readLineView or both in turn, or (the KEL
// reader's way) readLineView at 84 over standard lines. Every read is
// compared with a plain model of the translation; readLine's buffer is
// exactly limit + 1 bytes so that an overrun shows.
// The front of the input may ask for a run of filler bytes, which moves the
// rest across the reader's block boundary (a CR LF split between blocks).
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "platform/dos_text.h"

using kel::fuzz::Input;

namespace {

constexpr size_t kBlock = 64 * 1024;

size_t chooseLimit(Input& in) {
  switch (in.byte() % 4) {
    case 0: return 79;
    case 1: return 81;
    case 2: return 84;
    default: return 1 + in.u16() % (2 * kBlock + 100);
  }
}

// Reads the whole file and checks every read against the model; returns the
// number of reads.
// How reads are made: 0 readLine, 1 readLineView, 2 the two in turn, 3
// readLineView at 84 (the KEL reader's).
size_t readAll(kel::DosReader& reader, std::string_view text, size_t limit, int how,
               size_t maxReads) {
  std::unique_ptr<char[]> buf(new char[limit + 1]);
  size_t pos = 0;
  size_t reads = 0;
  for (; reads < maxReads; ++reads) {
    kel::fuzz::ModelRead want = kel::fuzz::modelRead(text, pos, limit);
    bool view = how == 1 || how == 3 || (how == 2 && reads % 2 == 1);
    kel::LineRead got;
    if (view) {
      kel::LineView v = reader.readLineView(limit);
      KEL_FUZZ_CHECK(v.view() == want.piece);
      got.length = v.length;
      got.reachedEnd = v.reachedEnd;
    } else {
      got = reader.readLine(buf.get(), limit);
      KEL_FUZZ_CHECK(std::memcmp(buf.get(), want.piece.data(), got.length) == 0);
      KEL_FUZZ_CHECK(buf[got.length] == '\0');
    }
    KEL_FUZZ_CHECK(got.length == want.piece.size());
    KEL_FUZZ_CHECK(got.reachedEnd == want.reachedEnd);
    if (got.reachedEnd) {
      // The end stays the end.
      KEL_FUZZ_CHECK(reader.readLine(buf.get(), limit).reachedEnd);
      break;
    }
  }
  return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  size_t limit = chooseLimit(in);
  const int how = in.byte() % 4;
  if (how != 0 && limit > kel::DosReader::kMaxViewLimit) limit = kel::DosReader::kMaxViewLimit;
  if (how == 3) limit = 84;  // as the KEL reader reads
  const uint8_t pad = in.byte();
  std::string raw;
  if (how == 3 && (pad & 0x80)) {
    // Standard lines, their column 77 odd or even, up to near the block's end.
    for (size_t i = 0; raw.size() + 82 < kBlock - (pad & 0x3f); ++i) {
      std::string line(80, 'x');
      line[77] = static_cast<char>('A' + (i * (pad & 7)) % 3);
      raw += line + "\r\n";
    }
  } else if (pad & 0x80) {
    // Lines of 80 characters, or 'x' only, up to just before the block's end.
    const size_t length = kBlock - (pad & 0x3f);
    while (raw.size() < length) raw += (pad & 0x40) ? std::string(80, 'x') : std::string(78, 'x') + "\r\n";
    raw.resize(length);
  }
  raw.append(in.rest());

  const std::string text = kel::fuzz::dosTranslate(raw);
  static kel::DosReader reader;
  reader.adopt(kel::fuzz::fileWith(raw));
  readAll(reader, text, limit, how, text.size() + 2);
  KEL_FUZZ_CHECK(reader.error().empty());

  reader.close();
  return 0;
}
