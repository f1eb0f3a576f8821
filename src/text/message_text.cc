#include "text/message_text.h"

namespace kel {

namespace {

// The length of the UTF-8 sequence of a character from U+00A0 on that
// starts at text[i], or 0 when none starts there; *codePoint is its value.
size_t printableUtf8Length(std::string_view text, size_t i, unsigned* codePoint) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length;
  unsigned minimum;
  unsigned code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0xA0, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  *codePoint = code;
  return length;
}

// Characters that show nothing themselves but hide, reorder or break the
// text around them: the soft hyphen, the zero-width characters, the
// bidirectional marks, embeddings, overrides and isolates, the line and
// paragraph separators, the byte-order mark and the interlinear annotations.
bool formatCharacter(unsigned code) {
  return code == 0xAD || code == 0x61C || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2064) ||
         (code >= 0x2066 && code <= 0x206F) || code == 0xFEFF ||
         (code >= 0xFFF9 && code <= 0xFFFB);
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

MessageCharset charset = MessageCharset::kEightBit;

// Whether this character's sequence is shown byte by byte: a format
// character always, and on an eight-bit terminal one whose bytes it would
// take in part for a C1 control.
bool shownAsBytes(std::string_view sequence, unsigned code) {
  if (formatCharacter(code)) return true;
  if (charset == MessageCharset::kUtf8) return false;
  for (unsigned char c : sequence) {
    if (c >= 0x80 && c <= 0x9F) return true;
  }
  return false;
}

void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// 0xC2 0x80-0x9F: a C1 control in UTF-8.
bool utf8Control(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         control(static_cast<unsigned char>(text[i + 1]));
}

}  // namespace

void setMessageCharset(MessageCharset to) { charset = to; }

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      unsigned code = 0;
      if (size_t n = printableUtf8Length(text, i, &code); n != 0) {
        const std::string_view sequence = text.substr(i, n);
        if (shownAsBytes(sequence, code)) {
          for (unsigned char b : sequence) appendEscaped(out, b);
        } else {
          out.append(sequence);
        }
        i += n;
        continue;
      }
    }
    if (control(c) || utf8Control(text, i)) {
      appendEscaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out;
}

std::string quoteName(std::string_view name) {
  std::string quoted = "\"";
  for (char c : escapeControls(name)) {
    if (c == '"') {
      quoted += "\\x22";
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

std::string messageLine(std::string_view kind, std::string_view text) {
  std::string line = "kel_lst: ";
  line += kind;
  line += escapeControls(text);
  line += '\n';
  return line;
}

}  // namespace kel
