#include "input/category_file.h"

#include <algorithm>
#include <cstring>

#include "input/kel_file.h"
#include "platform/dos_text.h"
#include "platform/signals.h"
#include "text/message_text.h"
#include "text/text_helpers.h"

namespace kel {

namespace {

constexpr int kNamedSkips = 20;  // skipped lines named singly
// Skipped lines kept for --check: a file of nothing but bad lines (a wrong
// file named as the Category File) must not fill memory.
constexpr size_t kSkippedLinesKept = 100000;

}  // namespace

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

bool readCategoryFile(const std::string& path, CategoryFileRead* read) {
  DosReader in;
  std::string reason;
  if (!in.open(path, &reason)) {
    read->error = "cannot open: " + quoteName(path) + ": " + reason;
    return true;
  }
  CategoryLine line;
  CategoryEntry entry;
  // Line numbers for the warnings count the file's lines; an over-long
  // line is read in pieces that share its number.
  int lineNumber = 0;
  int skipped = 0;
  bool atLineStart = true;
  // Until the first category, warnings are of the lines before it.
  Warnings* warnings = &read->leadingWarnings;
  while (readCategoryLine(in, line)) {
    if (atLineStart) ++lineNumber;
    atLineStart = line.length > 0 && line.text[line.length - 1] == '\n';
    if (pendingTermination() != 0) return false;
    switch (parseCategoryLine(line, entry)) {
      case CategoryLineKind::Entry:
        warnings = &read->warnings;
        read->entries.push_back(entry);
        read->entryLines.push_back(lineNumber);
        read->entryCut.push_back(descriptionCutAtComma(line.text, line.length));
        break;
      case CategoryLineKind::Blank:
        break;
      case CategoryLineKind::Malformed:
        // Named one by one up to a screenful; a file of nothing but bad
        // lines must not fill memory and the mail with warnings.
        // --check names them all, by line.
        if (read->skippedLines.size() < kSkippedLinesKept) read->skippedLines.push_back(lineNumber);
        if (++skipped <= kNamedSkips) {
          warnings->add(WarningKind::kCategoryFile,
                        "Category File line skipped: " + quoteName(path) + ": line " +
                            std::to_string(lineNumber) + " has no fields where they belong");
        }
        break;
    }
  }
  // What is told of the whole file comes after the database's warnings.
  warnings = &read->warnings;
  read->skippedCount = skipped;
  if (skipped > kNamedSkips) {
    warnings->add(WarningKind::kCategoryFile, "Category File lines skipped: " + quoteName(path) +
                                                  ": " + std::to_string(skipped - kNamedSkips) +
                                                  " more lines have no fields where they belong");
  }
  // The read that met the end returned the last line without its line
  // end: it is never parsed, and the sysop is told.
  if (line.length > 0 && in.error().empty()) {
    read->unterminatedLine = atLineStart ? lineNumber + 1 : lineNumber;
    warnings->add(WarningKind::kCategoryFile,
                  "last line of " + quoteName(path) + " not read: it has no line end");
  }
  if (in.textAfterCtrlZ()) warnings->add(WarningKind::kCategoryFile, ctrlZWarning(path));
  // A comma in a description cuts it, as it always did; once per run the
  // sysop learns how often, and where first.
  if (const auto cut = std::find(read->entryCut.begin(), read->entryCut.end(), true);
      cut != read->entryCut.end()) {
    const size_t first = static_cast<size_t>(cut - read->entryCut.begin());
    const int64_t n = std::count(read->entryCut.begin(), read->entryCut.end(), true);
    warnings->add(WarningKind::kCut,
                  std::to_string(n) +
                      (n == 1 ? " Category File description cut at a comma: it is line "
                              : " Category File descriptions cut at a comma: the first is line ") +
                      std::to_string(read->entryLines[first]) + " of " + quoteName(path) +
                      ", listed as " + quoteName(read->entries[first].description));
  }
  if (!in.error().empty()) read->error = "cannot read: " + quoteName(path) + ": " + in.error();
  return true;
}

}  // namespace kel
