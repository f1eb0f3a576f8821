#include "listing/category_pass.h"

#include <algorithm>

#include "documents/bulletin.h"
#include "listing/web_lists.h"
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
    *err = "cannot delete: " + quoteName(newFile) + ": " + reason;
    return false;
  }
  bool large = files > kSortFilterLimit;
  const std::string command = sortCommand(files, ctx.holdFile, newFile);
  CommandResult r;
  if (large) {
    // The large sorter writes its progress on the screen.
    ctx.status.beforeLargeSort();
    ctx.status.beforeExternalProgram();
    r = ctx.commands.run(command);
    ctx.status.afterExternalProgram();
    ctx.status.afterLargeSort();
  } else {
    // The small one reads and writes files and says what it has to say
    // through a pipe: the terminal is not handed to it and back (two mode
    // switches and a drawing per category, most of what a terminal added
    // to a run). The screen keeps its own pace, and is brought up to date
    // should the sorter take a while.
    r = ctx.commands.runOffTerminal(command, [&ctx] { ctx.status.sync(); });
  }
  if (!r.succeeded()) {
    *err = "sort failed: " + commandFailure(command, r);
    return false;
  }
  if (std::string words = r.words(); !words.empty() && ctx.warnings) {
    constexpr size_t kToldAtMost = 5;  // one per category would bury the rest
    std::string told = "sorter \"" + command + "\" succeeded and said: " + words;
    const bool known =
        std::find(ctx.sorterWords.begin(), ctx.sorterWords.end(), told) != ctx.sorterWords.end();
    if (!known && !ctx.sorterSaidMore) {
      if (ctx.sorterWords.size() < kToldAtMost) {
        ctx.warnings->add(WarningKind::kSorter, told);
        ctx.sorterWords.push_back(std::move(told));
      } else {
        // Past the first few, one line says that there was more.
        ctx.warnings->add(WarningKind::kSorter, "sorters said more in later categories, not shown");
        ctx.sorterSaidMore = true;
      }
    }
  }
  if (!fileExists(newFile)) {
    *err = "sort failed: " + quoteName(newFile) + ": \"" + command + "\" wrote no file";
    return false;
  }
  return true;
}

}  // namespace

std::string sortCommand(int64_t files, const std::string& holdFile, const std::string& newFile) {
  if (files > kSortFilterLimit) return "qsort.exe " + holdFile + " " + newFile;
  return "sort.exe <" + holdFile + " >" + newFile;
}

bool runCategoryPass(const CategoryEntry& entry, size_t category, CategoryPassContext& ctx,
                     std::string* err) {
  std::string reason;
  ctx.status.beginCategory(entry.dirName, entry.description);
  // Made anew rather than emptied: a file system that delays allocation
  // (ext4) writes out a file's old contents when it is emptied and closed,
  // once per category. Whatever stands under the name goes first, a link
  // too: the work file is never written through one into another file.
  const std::string& holdFile = ctx.holdFile;
  if (!removeFile(holdFile, &reason) || !ctx.hold.createNew(holdFile, &reason)) {
    *err = "cannot create: " + quoteName(holdFile) + ": " + reason;
    return false;
  }
  const Tally tally = ctx.records.tally(category);
  CountText filesText(tally.files), bytesText(tally.bytes);
  // The screen ends as if every record had been shown in turn: the last
  // record's number, the category's final counts. A byte count that went
  // down left the tail of a longer text on its row, so then the counts are
  // shown line by line, as they grew.
  const int32_t records = ctx.records.records();
  if (records != 0) ctx.status.showRecord(records);
  std::function<void(std::string_view)> eachLine;
  Tally running;
  if (records != 0 && ctx.records.hasNegativeSize(category)) {
    eachLine = [&](std::string_view line) {
      running.bytes += FileRecord(line.data(), line.size()).size();
      ++running.files;
      ctx.status.showCategoryCounts(CountText(running.files).view(),
                                    CountText(running.bytes).view());
    };
  }
  if (!ctx.records.writeLines(category, ctx.hold, eachLine, err)) return false;
  if (records != 0) ctx.status.showCategoryCounts(filesText.view(), bytesText.view());
  ctx.bbsTally.bytes += tally.bytes;
  if (!ctx.hold.close(&reason)) {
    *err = "cannot write: " + quoteName(ctx.holdFile) + ": " + reason;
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
  std::function<bool(std::string_view)> alsoToTheWeb;
  if (!ctx.web.empty()) {
    const WebCategory web = webCategoryOf(entry, tally);
    for (WebList* w : ctx.web) {
      if (!w->beginCategory(category, web, err)) return false;
    }
    alsoToTheWeb = [&ctx](std::string_view line) {
      const WebFile file = webFileOf(line);
      for (WebList* w : ctx.web) w->addFile(file);
      return true;
    };
  }
  if (!ctx.list.writeCategorySection(entry.description, tally, ctx.newFile, err, &lines,
                                     alsoToTheWeb)) {
    return false;
  }
  for (WebList* w : ctx.web) {
    if (!w->endCategory(err)) return false;
  }
  // A sorter that lost lines, or made some up, would leave a box whose
  // counts do not match the files under it.
  if (lines != tally.files) {
    const std::string command = sortCommand(tally.files, ctx.holdFile, ctx.newFile);
    *err = "sort failed: " + quoteName(ctx.newFile) + ": \"" + command + "\" wrote " +
           std::to_string(lines) + (lines == 1 ? " line" : " lines") + " for " +
           std::to_string(tally.files) + (tally.files == 1 ? " file" : " files");
    return false;
  }
  ctx.status.endCategory();
  return true;
}

}  // namespace kel
