#include "input/category_file.h"

#include <cstring>

#include "platform/dos_text.h"
#include "text/text_helpers.h"

namespace kel {

bool readCategoryLine(DosReader& in, CategoryLine& line) {
  LineRead r = in.readLine(line.text, kCategoryLineLimit);
  line.length = static_cast<int>(r.length);
  return !r.reachedEnd;
}

int firstComma(const char* line, int length) {
  if (length <= 0) return -1;
  const void* hit = std::memchr(line, ',', static_cast<size_t>(length));
  return hit ? static_cast<int>(static_cast<const char*>(hit) - line) : -1;
}

int lastComma(const char* line, int length) {
  for (int i = length - 1; i >= 0; --i)
    if (line[i] == ',') return i;
  return -1;
}

CategoryLineKind parseCategoryLine(const char* line, int length, CategoryEntry& entry) {
  int blanks = 0;
  while (blanks < length && line[blanks] == ' ') ++blanks;
  if (blanks == length || (blanks == length - 1 && line[blanks] == '\n'))
    return CategoryLineKind::Blank;

  const int first = firstComma(line, length);
  const int last = lastComma(line, length);
  if (first < 2) return CategoryLineKind::Malformed;  // no comma, or no room for dir's quotes
  const int areaStart = first + 2;
  const int dirCount = first - 2;
  const int descCount = length - last - 4;
  if (areaStart > length || descCount < 0) return CategoryLineKind::Malformed;

  // Cut into locals first so that a line the helper refuses (a NUL inside
  // the line makes it shorter than its length) leaves `entry` untouched.
  CategoryEntry cut;
  if (copySubstring(line, cut.areaCode, areaStart, 3, sizeof cut.areaCode) < 0 ||
      copySubstring(line, cut.description, last + 2, descCount, sizeof cut.description) < 0 ||
      copySubstring(line, cut.dirName, 1, dirCount, sizeof cut.dirName) < 0)
    return CategoryLineKind::Malformed;
  entry = cut;
  return CategoryLineKind::Entry;
}

bool descriptionCutAtComma(const char* line, int length) {
  const int first = firstComma(line, length);
  const int last = lastComma(line, length);
  bool third = false;
  for (int i = first + 1; i < last && !third; ++i) third = line[i] == ',';
  if (!third) return false;
  // Between two quotes the last comma parts two fields: the line's further
  // fields are left out, and its description is whole.
  return !(line[last - 1] == '"' && last + 1 < length && line[last + 1] == '"');
}

}  // namespace kel
