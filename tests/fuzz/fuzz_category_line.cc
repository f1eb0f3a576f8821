// The Category File: arbitrary bytes read line by line as the run reads
// them, and every line parsed. A line that parses must give the fields that
// its first and last comma fix, each a terminated text inside its holder; a
// line that does not must be one the parser's contract calls blank or
// malformed.
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "input/category_file.h"
#include "platform/dos_text.h"

using kel::CategoryEntry;
using kel::CategoryLineKind;

namespace {

// The fields as the line's commas fix them, each cut at the line's first
// NUL; false when a field starts past that NUL.
bool cut(const std::string& text, int start, int count, std::string& out) {
  if (start < 0 || static_cast<size_t>(start) > text.size() || count < 0) return false;
  out = text.substr(start, count);
  return true;
}

void checkLine(const char* line, int length) {
  CategoryEntry entry;
  std::memset(&entry, 0x55, sizeof entry);
  const CategoryEntry untouched = entry;
  const CategoryLineKind kind = kel::parseCategoryLine(line, length, entry);

  std::string_view view(line, length);
  size_t firstBlank = view.find_first_not_of(' ');
  bool blank = firstBlank == std::string_view::npos ||
               (firstBlank == view.size() - 1 && view.back() == '\n');
  if (blank) {
    KEL_FUZZ_CHECK(kind == CategoryLineKind::Blank);
    return;
  }
  KEL_FUZZ_CHECK(kind != CategoryLineKind::Blank);

  const int first = kel::firstComma(line, length);
  const int last = kel::lastComma(line, length);
  const size_t f = view.find(','), l = view.rfind(',');
  KEL_FUZZ_CHECK(first == (f == std::string_view::npos ? -1 : static_cast<int>(f)));
  KEL_FUZZ_CHECK(last == (l == std::string_view::npos ? -1 : static_cast<int>(l)));

  const std::string text(line, strnlen(line, length));
  std::string dir, area, desc;
  bool wellFormed = first >= 2 && first + 2 <= length && length - last - 4 >= 0 &&
                    cut(text, first + 2, 3, area) && cut(text, last + 2, length - last - 4, desc) &&
                    cut(text, 1, first - 2, dir);
  if (!wellFormed) {
    KEL_FUZZ_CHECK(kind == CategoryLineKind::Malformed);
    KEL_FUZZ_CHECK(std::memcmp(&entry, &untouched, sizeof entry) == 0);
    return;
  }
  KEL_FUZZ_CHECK(kind == CategoryLineKind::Entry);
  KEL_FUZZ_CHECK(strnlen(entry.dirName, sizeof entry.dirName) < sizeof entry.dirName);
  KEL_FUZZ_CHECK(strnlen(entry.areaCode, sizeof entry.areaCode) < sizeof entry.areaCode);
  KEL_FUZZ_CHECK(strnlen(entry.description, sizeof entry.description) < sizeof entry.description);
  KEL_FUZZ_CHECK(dir == entry.dirName);
  KEL_FUZZ_CHECK(area == entry.areaCode);
  KEL_FUZZ_CHECK(desc == entry.description);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string text = kel::fuzz::dosTranslate(raw);
  kel::DosReader reader;
  reader.adopt(kel::fuzz::fileWith(raw));
  kel::CategoryLine line;
  size_t pos = 0;
  for (;;) {
    kel::fuzz::ModelRead want = kel::fuzz::modelRead(text, pos, kel::kCategoryLineLimit);
    bool more = kel::readCategoryLine(reader, line);
    KEL_FUZZ_CHECK(more == !want.reachedEnd);
    if (!more) break;
    KEL_FUZZ_CHECK(line.length == static_cast<int>(want.piece.size()));
    KEL_FUZZ_CHECK(std::memcmp(line.text, want.piece.data(), line.length) == 0);
    checkLine(line.text, line.length);
  }
  return 0;
}
