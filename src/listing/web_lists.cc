/*
 * Takes one line of a category's work file apart by fixed columns, and joins a category's fields
 * with its counts, for the web lists.
 */
#include "listing/web_lists.h"

#include "input/kel_file.h"
#include "input/file_dates.h"

namespace kel {

namespace {

constexpr size_t kNameWidth = 13;
constexpr size_t kDateColumn = 21;         // with the two blanks before the date
constexpr size_t kDescriptionColumn = 31;  // after the date

// A short line may end before `column`, where substr alone would throw; the caller gets an empty
// view instead.
std::string_view from(std::string_view text, size_t column) {
  return column < text.size() ? text.substr(column) : std::string_view();
}

}  // namespace

WebFile webFileOf(std::string_view workLine) {
  const FileRecord record(workLine.data(), workLine.size());
  const std::string_view text = record.listingText();
  WebFile f;
  f.name = text.substr(0, kNameWidth);
  f.size = record.size();
  f.date = fileLineDate(workLine);
  f.description = from(text, f.date ? kDescriptionColumn : kDateColumn);
  return f;
}

WebCategory webCategoryOf(const CategoryEntry& entry, const Tally& tally) {
  return {entry.dirName, entry.areaCode, entry.description, tally};
}

}  // namespace kel
