// The master list's UTF-8 copy, for web pages and Linux viewers: code page
// 437 as Unicode, CR LF as LF, and every other control byte as the glyph the
// status screen shows for it, so that no byte of a description acts on a
// viewer or a browser. The BBS ad, which the list holds as rows of 80
// characters without line ends, gets a line end between its rows.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_text.h"

namespace kel {

class Utf8Copy {
 public:
  // The converted bytes go to `out`, which the caller opens and closes.
  explicit Utf8Copy(DosWriter& out) : out_(out) {}

  // The next bytes of the list, in order; an empty block ends the list.
  // Fits DosWriter::setMirror.
  void add(std::string_view cp437);

  // The list's header box and the empty line under it: the ad, when there
  // is one, comes after these line ends and runs to the next.
  static constexpr int kLinesBeforeAd = 6;
  static constexpr int kAdRowWidth = 80;

 private:
  void glyph(unsigned char code);
  void lineEnd();

  DosWriter& out_;
  bool carriageReturn_ = false;  // the last block ended in a CR
  int lineEnds_ = 0;             // counted up to the end of the ad
  int adBytes_ = 0;
  std::string converted_;
};

}  // namespace kel
