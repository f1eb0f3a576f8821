// Text of the board for Linux, a web page or JSON: every byte is the board's,
// so each code page 437 byte becomes its Unicode glyph (control bytes as
// the glyphs the status screen shows, never a control character) and is
// escaped for where it goes. Whatever the bytes, the result is valid UTF-8
// that a browser or a JSON reader takes as text only.
#pragma once

#include <string>
#include <string_view>

namespace kel {

enum class WebEscape {
  kNone,  // the glyphs alone (the UTF-8 copy)
  kHtml,  // & < > " ' as character references: text and attribute values alike
  kJson,  // " and \ with a backslash, inside a JSON string
};

// Appends `cp437` converted and escaped.
void appendWebText(std::string& out, std::string_view cp437, WebEscape escape);

// One code's bytes, converted and escaped.
std::string_view webGlyph(unsigned char code, WebEscape escape);

// `text` without the blanks (and NULs, which show as blanks) at either end.
std::string_view trimBlanks(std::string_view text);

}  // namespace kel
