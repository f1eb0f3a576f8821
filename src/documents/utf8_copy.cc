#include "documents/utf8_copy.h"

#include "text/cp437.h"

namespace kel {

namespace {

// Each code's UTF-8 bytes, made once.
struct Utf8Table {
  char bytes[256][4];
  unsigned char length[256];

  Utf8Table() {
    for (int code = 0; code < 256; ++code) {
      char32_t c = cp437ToUnicode(static_cast<uint8_t>(code));
      char* out = bytes[code];
      if (c < 0x80) {
        out[0] = static_cast<char>(c);
        length[code] = 1;
      } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        length[code] = 2;
      } else {
        // The table holds nothing beyond the Basic Multilingual Plane.
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        length[code] = 3;
      }
    }
  }
};

const Utf8Table& table() {
  static const Utf8Table t;
  return t;
}

}  // namespace

void Utf8Copy::add(std::string_view cp437) {
  const Utf8Table& t = table();
  converted_.clear();
  auto glyph = [&](unsigned char code) {
    converted_.append(t.bytes[code], t.length[code]);
  };
  // A CR at a block's end waits for the next block's first byte.
  size_t i = 0;
  if (carriageReturn_) {
    carriageReturn_ = false;
    if (!cp437.empty() && cp437[0] == '\n') {
      converted_ += '\n';
      i = 1;
    } else {
      glyph('\r');
    }
  }
  for (; i < cp437.size(); ++i) {
    unsigned char code = static_cast<unsigned char>(cp437[i]);
    if (code == '\r') {
      if (i + 1 == cp437.size()) {
        carriageReturn_ = true;
      } else if (cp437[i + 1] == '\n') {
        converted_ += '\n';
        ++i;
      } else {
        glyph(code);
      }
    } else {
      glyph(code);
    }
  }
  out_.writeBytes(converted_);
}

}  // namespace kel
