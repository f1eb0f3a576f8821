/*
 * Loads the Category File, registers its area codes, then reads the KEL chain against them,
 * leaving it all in one BoardInputs. A failed open or read is stored as text in in->error and
 * still returns true, so a caller has to look at both. Warnings stay in separate sets until
 * addInputWarnings joins them.
 */
#include "run/inputs.h"

#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

bool readInputs(const BoardFiles& files, const NameResolver& names, StatusScreen& status,
                BoardInputs* in) {
  std::string reason;
  status.sync();
  if (!readCategoryFile(files.categoryFile, &in->categories)) return false;
  // The first error ends the reading: with a bad Category File the KEL file is not even opened.
  if (!in->categories.error.empty()) {
    in->error = in->categories.error;
    return true;
  }
  CategoryRecords& records = in->records;
  // Added in entry order and before the read; undatedRecords later uses an entry's position as the
  // index into records.
  for (const CategoryEntry& entry : in->categories.entries) records.addCategory(entry.areaCode);
  KelReader& kel = in->kel;
  if (!kel.open(files.kelFile, &reason)) {
    in->error = "cannot open: " + quoteName(files.kelFile) + ": " + reason;
    return true;
  }
  kel.setWorkFiles({files.holdFile, files.newFile});
  kel.setNames(&names);
  // A large database takes a while to read: its record number is shown
  // as it goes, as each category's pass shows it.
  auto progress = [&status](int32_t n) {
    status.showRecord(n);
    status.sync();
  };
  if (!records.read(kel, progress, &reason)) {
    // Tested before the reason is stored, so a read stopped by a signal is not reported as an
    // input error.
    if (pendingTermination() != 0) return false;
    in->error = reason;
  }
  kel.close();
  // Counts of a read cut short would tell of only a part of the database.
  if (!in->error.empty()) return true;
  if (const int64_t n = records.orphanLines(); n > 0) {
    in->databaseWarnings.add(WarningKind::kDatabase,
                             std::to_string(n) + (n == 1 ? " KEL line names" : " KEL lines name") +
                                 " an area code of no category: " + records.orphanCodes());
  }
  if (const int64_t n = records.shortLines(); n > 0) {
    // One short line reads "it is record 12 of ..."; three read "the first is record 12 of ...".
    const std::string where = "record " + std::to_string(records.firstShortRecord()) + " of " +
                              quoteName(records.firstShortFile());
    in->databaseWarnings.add(WarningKind::kDatabase,
                             std::to_string(n) + (n == 1 ? " KEL line" : " KEL lines") +
                                 " too short for an area code (columns 77-79) left out: " +
                                 (n == 1 ? "it is " : "the first is ") + where);
  }
  return true;
}

void addInputWarnings(const BoardInputs& in, Warnings* warnings) {
  warnings->add(in.categories.leadingWarnings);
  warnings->add(in.databaseWarnings);
  warnings->add(in.categories.warnings);
}

int64_t undatedRecords(const BoardInputs& in) {
  int64_t n = 0;
  for (size_t i = 0; i < in.categories.entries.size(); ++i) n += in.records.undated(i);
  return n;
}

}  // namespace kel
