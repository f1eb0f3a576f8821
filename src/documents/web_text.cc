/*
 * Converts code page 437 bytes through tables built in advance, one for each kind of escaping, so
 * converting a text is one lookup and one append per byte. appendWebText and webGlyph read the
 * same tables and so agree on every code.
 */
#include "documents/web_text.h"

#include <cstdint>
#include <cstring>

#include "text/cp437.h"

namespace kel {

namespace {

// Each code's bytes for one kind of escaping, made once.
struct WebTable {
  // Not terminated; the length stands beside it. The longest entry, &quot;, takes six bytes.
  char bytes[256][8];
  unsigned char length[256];

  explicit WebTable(WebEscape escape) {
    for (int code = 0; code < 256; ++code) {
      const char* reference = nullptr;
      if (escape == WebEscape::kHtml) {
        switch (code) {
          case '&': reference = "&amp;"; break;
          case '<': reference = "&lt;"; break;
          case '>': reference = "&gt;"; break;
          case '"': reference = "&quot;"; break;
          case '\'': reference = "&#39;"; break;
        }
      } else if (escape == WebEscape::kNone) {
      } else if (code == '"') {
        reference = "\\\"";
      } else if (code == '\\') {
        reference = "\\\\";
      }
      char* out = bytes[code];
      if (reference) {
        length[code] = static_cast<unsigned char>(std::strlen(reference));
        std::memcpy(out, reference, length[code]);
        continue;
      }
      // Codes with no escape of their own become UTF-8 of one to three bytes, by the size of the
      // code point.
      char32_t c = cp437ToUnicode(static_cast<uint8_t>(code));
      if (c < 0x80) {
        out[0] = static_cast<char>(c);
        length[code] = 1;
      } else if (c < 0x800) {
        // Code 0x82 is U+00E9: the upper bits give 0xC3, the lower six 0xA9.
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        length[code] = 2;
      } else {
        // Code page 437 has nothing beyond the Basic Multilingual Plane.
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        length[code] = 3;
      }
    }
  }
};

const WebTable& tableFor(WebEscape escape) {
  // Made at the first call and kept until the program ends, so the views webGlyph returns into
  // them stay valid.
  static const WebTable none(WebEscape::kNone), html(WebEscape::kHtml), json(WebEscape::kJson);
  return escape == WebEscape::kNone ? none : escape == WebEscape::kHtml ? html : json;
}

bool blank(char c) { return c == ' ' || c == '\0'; }

}  // namespace

void appendWebText(std::string& out, std::string_view cp437, WebEscape escape) {
  const WebTable& t = tableFor(escape);
  for (char ch : cp437) {
    const auto code = static_cast<unsigned char>(ch);
    out.append(t.bytes[code], t.length[code]);
  }
}

std::string_view webGlyph(unsigned char code, WebEscape escape) {
  const WebTable& t = tableFor(escape);
  return {t.bytes[code], t.length[code]};
}

// Blanks inside the text stay. The result points into the caller's text, and is empty when there
// is nothing but blanks.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kel
