// copySubstring, overlayAt and findText on arbitrary texts and arguments,
// against models of what the documents and the parsers rely on. Holders are
// allocated at exactly their capacity so that a write past it shows.
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "text/text_helpers.h"

using kel::fuzz::Input;

namespace {

// -300..300: negative arguments and ones past any text are part of the
// contract.
int smallInt(Input& in) { return static_cast<int>(in.u16() % 601) - 300; }

std::string cstr(std::string_view t) { return std::string(t.data(), strnlen(t.data(), t.size())); }

void checkCopySubstring(Input& in, std::string_view textBytes) {
  const int start = smallInt(in), count = smallInt(in), capacity = smallInt(in);
  const std::string text = cstr(textBytes);
  int want;
  if (start < 0) want = -1;
  else if (capacity < 1) want = -2;
  else if (text.size() < static_cast<size_t>(start)) want = -3;
  else if (count < 0) want = -4;
  else if (count > capacity - 1) want = -5;
  else want = static_cast<int>(std::min(text.size() - start, static_cast<size_t>(count)));

  const size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 1;
  std::unique_ptr<char[]> holder(new char[room]);
  std::memset(holder.get(), 0x55, room);
  int got = kel::copySubstring(text.c_str(), holder.get(), start, count, capacity);
  KEL_FUZZ_CHECK(got == want);
  if (got < 0) {
    for (size_t i = 0; i < room; ++i) KEL_FUZZ_CHECK(holder[i] == 0x55);  // nothing written
    return;
  }
  KEL_FUZZ_CHECK(std::memcmp(holder.get(), text.data() + start, got) == 0);
  KEL_FUZZ_CHECK(holder[got] == '\0');
  for (size_t i = got + 1; i < room; ++i) KEL_FUZZ_CHECK(holder[i] == 0x55);
}

void checkOverlayAt(Input& in, std::string_view textBytes, std::string_view holderBytes) {
  const int column = smallInt(in), count = smallInt(in);
  const int capacity = 1 + in.byte();  // the documents use 81
  const std::string text = cstr(textBytes);
  std::string before = cstr(holderBytes);
  if (before.size() > static_cast<size_t>(capacity - 1)) before.resize(capacity - 1);

  // The model: nothing when the holder is shorter than column; else the
  // text's characters (at most count) from column on, growing the holder,
  // which never holds more than capacity - 1 characters.
  std::string want = before;
  if (column >= 0 && before.size() >= static_cast<size_t>(column)) {
    for (int i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i) {
      size_t at = static_cast<size_t>(column) + i;
      if (at >= static_cast<size_t>(capacity - 1)) break;
      if (at < want.size()) want[at] = text[i];
      else want.push_back(text[i]);
    }
  }

  std::unique_ptr<char[]> holder(new char[capacity]);
  std::memset(holder.get(), 0x55, capacity);
  std::memcpy(holder.get(), before.c_str(), before.size() + 1);
  kel::overlayAt(text.c_str(), holder.get(), column, count, capacity);
  KEL_FUZZ_CHECK(strnlen(holder.get(), capacity) == want.size());
  KEL_FUZZ_CHECK(std::memcmp(holder.get(), want.data(), want.size()) == 0);
}

// The overload for holders whose length is kept beside them: every byte,
// NUL included, is a character, and the holder is not terminated.
void checkOverlayAtWithLength(Input& in, std::string_view text, std::string_view holderBytes) {
  const int column = smallInt(in), count = smallInt(in);
  const int capacity = 1 + in.byte();
  std::string before(holderBytes.substr(0, static_cast<size_t>(capacity - 1)));

  std::string want = before;
  if (column >= 0 && count > 0 && before.size() >= static_cast<size_t>(column)) {
    for (int i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i) {
      size_t at = static_cast<size_t>(column) + i;
      if (at >= static_cast<size_t>(capacity - 1)) break;
      if (at < want.size()) want[at] = text[i];
      else want.push_back(text[i]);
    }
  }

  std::unique_ptr<char[]> holder(new char[capacity]);
  std::memcpy(holder.get(), before.data(), before.size());
  int length = static_cast<int>(before.size());
  kel::overlayAt(text, holder.get(), length, column, count, capacity);
  KEL_FUZZ_CHECK(length == static_cast<int>(want.size()));
  KEL_FUZZ_CHECK(std::memcmp(holder.get(), want.data(), want.size()) == 0);
}

void checkFindText(std::string_view needleBytes, std::string_view textBytes) {
  const std::string needle = cstr(needleBytes), text = cstr(textBytes);
  size_t at = text.find(needle);
  int want = at == std::string::npos ? -1 : static_cast<int>(at);
  KEL_FUZZ_CHECK(kel::findText(needle.c_str(), text.c_str()) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t which = in.byte();
  Input params(data, size > 8 ? 8 : size);  // the arguments: a fixed prefix
  Input texts(data + (size > 8 ? 8 : size), size > 8 ? size - 8 : 0);
  params.byte();
  std::string_view a = texts.textUntil('\x01');
  std::string_view b = texts.rest();
  switch (which % 4) {
    case 0: checkCopySubstring(params, a); break;
    case 1: checkOverlayAt(params, a, b); break;
    case 2: checkFindText(a, b); break;
    default: checkOverlayAtWithLength(params, a, b); break;
  }
  return 0;
}
