/*
 * Converts the list to UTF-8 block by block. The state kept between blocks, a waiting CR, the line
 * ends counted and the ad's bytes, lets a block be cut anywhere.
 */
#include "documents/utf8_copy.h"

#include "documents/web_text.h"

namespace kel {

void Utf8Copy::glyph(unsigned char code) {
  if (lineEnds_ == kLinesBeforeAd) {
    // The break goes in before bytes 81, 161 and so on; the last row is ended by the list's own
    // next CR LF.
    if (adBytes_ > 0 && adBytes_ % kAdRowWidth == 0) converted_ += '\n';
    ++adBytes_;
  }
  converted_ += webGlyph(code, WebEscape::kNone);
}

void Utf8Copy::lineEnd() {
  converted_ += '\n';
  // Stops at 7, past the ad, so later text gets no breaks.
  if (lineEnds_ <= kLinesBeforeAd) ++lineEnds_;
}

void Utf8Copy::add(std::string_view cp437) {
  converted_.clear();
  // A CR at a block's end waits for the next block's first byte.
  size_t i = 0;
  if (carriageReturn_) {
    carriageReturn_ = false;
    if (!cp437.empty() && cp437[0] == '\n') {
      lineEnd();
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
        lineEnd();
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
