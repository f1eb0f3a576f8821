/*
 * Writes a second list that holds only the files dated on or after a given day, taking each
 * category's lines from its sorted work file. addCategory() reads that file twice, first to count
 * and then to write, with isNew() deciding both times so that the counts match the lines shown.
 * Totals build up from category to category, so writeListTotals() belongs after the last one.
 */
#include "listing/new_files_list.h"

#include <tuple>
#include <utility>

#include "documents/update_stamp.h"
#include "input/file_dates.h"
#include "input/kel_file.h"
#include "text/message_text.h"

namespace kel {

namespace {

// Year first, then month, then day, so that tuples compare as dates do. They hold references: the
// date must outlive the comparison.
auto ordered(const LocalDate& d) { return std::tie(d.year, d.month, d.day); }

}  // namespace

std::string newFilesTitle(const LocalDate& since) { return "New Files since " + dateText(since); }

std::string undatedWarning(int64_t n) {
  return "new-files list: " + std::string(CountText(n).view()) +
         (n == 1 ? " file line" : " file lines") +
         " without a readable date (MM-DD-YY at columns 23-30) left out";
}

NewFilesList::NewFilesList(DosWriter& out, std::string name, const LocalDate& since)
    : list_(out, std::move(name)), since_(since) {
  list_.setTitle(newFilesTitle(since));
  // Its totals are the new files', not the whole board's.
  list_.setTotalsName("Total New Files in BBS");
}

bool NewFilesList::writeListHeader(std::string_view bbsName, std::string_view updateStamp,
                                   std::string* err) {
  return list_.writeListHeader(bbsName, updateStamp, err);
}

bool NewFilesList::copyBbsAd(const std::string& path, Warnings& warnings, std::string* err) {
  return list_.copyBbsAd(path, warnings, err, nullptr, " of the new-files list");
}

// The day itself counts as new; a line without a readable date never does.
bool NewFilesList::isNew(std::string_view line) const {
  std::optional<LocalDate> date = fileLineDate(line);
  return date && ordered(*date) >= ordered(since_);
}

bool NewFilesList::addCategory(std::string_view description, const std::string& newFilPath,
                               std::string* err) {
  // The box comes before the lines and carries their counts: one look
  // through the category's lines first.
  std::string reason;
  Tally tally;
  const bool read = readPieces<kWorkFileLineLimit>(
      reader_, newFilPath,
      [&](char* line, size_t length) {
        std::string_view text(line, length);
        if (isNew(text)) {
          ++tally.files;
          tally.bytes += FileRecord(line, length).size();
        } else if (!fileLineDate(text)) {
          // Counted in this first look only, so each undated line counts once, even in a category
          // that gets no section.
          ++undated_;
        }
      },
      &reason);
  if (!read) {
    *err = "cannot read: " + quoteName(newFilPath) + ": " + reason;
    return false;
  }
  // A category without new files gets no box at all, and that is no error.
  if (tally.files == 0) return true;
  totals_.files += tally.files;
  totals_.bytes += tally.bytes;
  return list_.writeCategorySection(description, tally, newFilPath, err, nullptr,
                                    [this](std::string_view l) { return isNew(l); });
}

bool NewFilesList::writeListTotals(std::string* err) { return list_.writeListTotals(totals_, err); }

}  // namespace kel
