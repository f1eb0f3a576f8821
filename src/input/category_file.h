// The Category File: one line per category, "dir","code","description".
//
// Only the first and the last comma and the two ends of a line fix where the
// fields are; the quotes are never looked at. Lines are read in pieces of at
// most 79 characters, each piece taken as a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/warnings.h"

namespace kel {

class DosReader;

constexpr size_t kCategoryLineLimit = 79;

// One line as read, line end included when it has one, terminated.
struct CategoryLine {
  char text[kCategoryLineLimit + 1] = {};
  int length = 0;
};

struct CategoryEntry {
  char dirName[kCategoryLineLimit + 1] = {};
  // Three characters for every well-formed line; fewer only when the line
  // ends right after the first comma's quote (it then matches no record).
  char areaCode[4] = {};
  char description[kCategoryLineLimit + 1] = {};
};

// What the run does with a line.
enum class CategoryLineKind {
  Entry,      // parsed into a CategoryEntry: run a category pass
  Blank,      // nothing but blanks and the line end: skip silently
  Malformed,  // the fields cannot be found: skip with a warning
};

// Reads the next line (at most 79 characters, up to and including its line
// end). Returns false when the read reached the end of the file: the caller
// then parses nothing, so a last line without line end is never used. A read
// error also ends the file; in.error() tells it apart.
bool readCategoryLine(DosReader& in, CategoryLine& line);

// Position of the first / last comma among the `length` characters of
// `line`, or -1 when there is none.
int firstComma(const char* line, int length);
int lastComma(const char* line, int length);

// True when the description held a comma, so that only what follows the
// last one is listed: a comma stands between the line's first and last
// comma, and the last one is not between two quotes (which part the further
// fields of a line, whose description is whole).
bool descriptionCutAtComma(const char* line, int length);

// Splits a line as read into `entry`. Malformed are: a line with no comma, a
// first comma at position 0 or 1, a first comma as the last character of a
// line without line end, and a last comma among the last three characters.
// `entry` is filled only for CategoryLineKind::Entry.
CategoryLineKind parseCategoryLine(const char* line, int length, CategoryEntry& entry);
inline CategoryLineKind parseCategoryLine(const CategoryLine& line, CategoryEntry& entry) {
  return parseCategoryLine(line.text, line.length, entry);
}

// The Category File read whole, once per run: its categories in listing
// order, and what its lines lose on the way to the documents, for the
// warnings and for --check.
struct CategoryFileRead {
  std::vector<CategoryEntry> entries;
  std::vector<int> entryLines;  // each entry's line in the file
  std::vector<bool> entryCut;   // its description was cut at a comma
  // The lines skipped for want of their fields: how many, and the first
  // 100,000 of them by number; the last line when it has no line end (0
  // when it has one).
  int64_t skippedCount = 0;
  std::vector<int> skippedLines;
  int unterminatedLine = 0;
  // The warnings, in file order: those of the lines before the first
  // category (all lines, when there is none), and the rest, which the
  // warnings of the whole file (the lines skipped past the first 20, the
  // last line, text after a Ctrl-Z) end. A run tells the database's between
  // the two, where a run on DOS read the database: at the first category.
  Warnings leadingWarnings, warnings;
  // Why the file could not be opened or read to its end
  // ("cannot read: "CATS.DAT": reason"), or empty.
  std::string error;
};

// Reads the Category File `path` whole into *read. The first 20 skipped
// lines are warned of one by one, the rest in one warning. False only when
// a termination signal came (the read is then not complete).
bool readCategoryFile(const std::string& path, CategoryFileRead* read);

}  // namespace kel
