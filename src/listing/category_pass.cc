#include "listing/category_pass.h"

#include "documents/bulletin.h"
#include "platform/file_ops.h"
#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

namespace {

// Sorts hold_fil into new_fil. new_fil is removed first and must exist
// afterwards: a sorter that did nothing would otherwise list the previous
// category's files under this one.
bool sortWorkFile(int64_t files, CategoryPassContext& ctx, std::string* err) {
  std::string reason;
  const std::string& newFile = ctx.newFile;
  if (!removeFile(newFile, &reason)) {
    *err = "cannot delete: " + newFile + ": " + reason;
    return false;
  }
  bool large = files > kSortFilterLimit;
  const std::string command = sortCommand(files, ctx.holdFile, newFile);
  if (large) ctx.status.beforeLargeSort();
  ctx.status.beforeExternalProgram();
  CommandResult r = ctx.commands.run(command);
  ctx.status.afterExternalProgram();
  if (large) ctx.status.afterLargeSort();
  if (!r.succeeded()) {
    *err = "sort failed: " + ctx.holdFile + ": " + commandFailure(command, r);
    return false;
  }
  if (!fileExists(newFile)) {
    *err = "sort failed: " + newFile + ": \"" + command + "\" wrote no file";
    return false;
  }
  return true;
}

}  // namespace

std::string sortCommand(int64_t files, const std::string& holdFile, const std::string& newFile) {
  if (files > kSortFilterLimit) return "qsort.exe " + holdFile + " " + newFile;
  return "sort.exe <" + holdFile + " >" + newFile;
}

// At most this many records between two updates of the screen: a few
// microseconds of reading.
constexpr size_t kRecordsShownAtOnce = 256;

bool selectRecord(const FileRecord& record, std::string_view areaCode, DosWriter& hold,
                  Tally& categoryTally, Tally& bbsTally) {
  if (!record.areaCodeEquals(areaCode)) return false;
  hold.writeLeft(record.listingText(), 80);
  hold.newline();
  int32_t size = record.size();
  bbsTally.bytes += size;
  categoryTally.bytes += size;
  ++categoryTally.files;
  return true;
}

bool runCategoryPass(const CategoryEntry& entry, CategoryPassContext& ctx, std::string* err) {
  std::string reason;
  ctx.status.beginCategory(entry.dirName, entry.description);
  // Made anew rather than emptied: a file system that delays allocation
  // (ext4) writes out a file's old contents when it is emptied and closed,
  // once per category. Whatever stands under the name goes first, a link
  // too: the work file is never written through one into another file.
  const std::string& holdFile = ctx.holdFile;
  if (!removeFile(holdFile, &reason) || !ctx.hold.createNew(holdFile, &reason)) {
    *err = "cannot create: " + holdFile + ": " + reason;
    return false;
  }
  if (!ctx.kel.startRecordPass(&reason)) {
    *err = "cannot read: " + quoteName(ctx.kelFileName) + ": " + reason;
    return false;
  }
  const std::string_view areaCode(entry.areaCode);
  Tally tally;
  // The texts of 0 and 0 stand for a pass without records.
  CountText filesText(0), bytesText(0);
  FileRecord record;
  while (true) {
    // Most records belong to other categories: a run of them leaves the
    // screen as the last of them would, so it is shown once.
    if (ctx.kel.skipRecordsWithout(areaCode, kRecordsShownAtOnce) != 0) {
      ctx.status.showRecord(ctx.kel.recordNumber());
      ctx.status.showCategoryCounts(filesText.view(), bytesText.view());
    }
    if (!ctx.kel.nextRecord(record)) break;
    if (pendingTermination() != 0) break;  // a large database takes a while
    ctx.status.showRecord(ctx.kel.recordNumber());
    // The count texts change only with the tally: most records of a pass
    // belong to other categories, so their area code is looked at here.
    if (record.areaCodeEquals(areaCode) &&
        selectRecord(record, areaCode, ctx.hold, tally, ctx.bbsTally)) {
      filesText.set(tally.files);
      bytesText.set(tally.bytes);
    }
    ctx.status.showCategoryCounts(filesText.view(), bytesText.view());
  }
  if (!ctx.kel.error().empty()) {
    *err = "cannot read: " + quoteName(ctx.kelFileName) + ": " + ctx.kel.error();
    return false;
  }
  // A termination signal ends the pass early: end before the sort.
  if (pendingTermination() != 0) {
    *err = "interrupted";
    return false;
  }
  if (!ctx.hold.close(&reason)) {
    *err = "cannot write: " + ctx.holdFile + ": " + reason;
    return false;
  }

  ctx.status.showSorting(entry.description);
  if (!sortWorkFile(tally.files, ctx, err)) return false;
  ctx.status.endSorting();

  if (!writeBulletinLine(ctx.bulletin, ctx.bulletinFileName, entry.dirName, entry.description,
                         filesText.view(), bytesText.view(), err)) {
    return false;
  }
  ctx.bbsTally.files += tally.files;
  ctx.status.showTotals(CountText(ctx.bbsTally.files).view(),
                        CountText(ctx.bbsTally.bytes).view());

  int64_t lines = 0;
  if (!ctx.list.writeCategorySection(entry.description, tally, ctx.newFile, err, &lines)) {
    return false;
  }
  // A sorter that lost lines, or made some up, would leave a box whose
  // counts do not match the files under it.
  if (lines != tally.files) {
    const std::string command = sortCommand(tally.files, ctx.holdFile, ctx.newFile);
    *err = "sort failed: " + ctx.newFile + ": \"" + command + "\" wrote " +
           std::to_string(lines) + (lines == 1 ? " line" : " lines") + " for " +
           std::to_string(tally.files) + (tally.files == 1 ? " file" : " files");
    return false;
  }
  ctx.status.endCategory();
  return true;
}

}  // namespace kel
