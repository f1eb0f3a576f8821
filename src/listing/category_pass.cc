#include "listing/category_pass.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "documents/bulletin.h"
#include "listing/web_lists.h"
#include "platform/file_ops.h"
#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

namespace {

// What a sorter that ended left: a failure, words on standard error (told
// of as a warning), and new_fil, which must exist: a sorter that did
// nothing would otherwise list the previous category's files under this one.
bool checkSorted(const std::string& command, const CommandResult& r, const std::string& newFile,
                 CategoryPassContext& ctx, std::string* err) {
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

bool removeNewFile(const std::string& newFile, std::string* err) {
  std::string reason;
  if (!removeFile(newFile, &reason)) {
    *err = "cannot delete: " + quoteName(newFile) + ": " + reason;
    return false;
  }
  return true;
}

// Sorts hold_fil into new_fil, new_fil removed first.
bool sortWorkFile(int64_t files, CategoryPassContext& ctx, std::string* err) {
  const std::string& newFile = ctx.newFile;
  if (!removeNewFile(newFile, err)) return false;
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
  return checkSorted(command, r, newFile, ctx, err);
}

// Makes `holdFile` anew: a file system that delays allocation (ext4)
// writes out a file's old contents when it is emptied and closed, once per
// category. Whatever stands under the name goes first, a link too: the
// work file is never written through one into another file.
bool createHoldFile(const std::string& holdFile, CategoryPassContext& ctx, std::string* err) {
  std::string reason;
  if (!removeFile(holdFile, &reason) || !ctx.hold.createNew(holdFile, &reason)) {
    *err = "cannot create: " + quoteName(holdFile) + ": " + reason;
    return false;
  }
  return true;
}

bool closeHoldFile(const std::string& holdFile, CategoryPassContext& ctx, std::string* err) {
  std::string reason;
  if (!ctx.hold.close(&reason)) {
    *err = "cannot write: " + quoteName(holdFile) + ": " + reason;
    return false;
  }
  return true;
}

// Once sorted: the category's bulletin line, the totals, its section of the
// list (and of the web lists) from `newFile`, which must hold its files.
bool writeCategory(const CategoryEntry& entry, size_t category, const Tally& tally,
                   const std::string& command, const std::string& newFile,
                   CategoryPassContext& ctx, std::string* err) {
  CountText filesText(tally.files), bytesText(tally.bytes);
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
  if (!ctx.list.writeCategorySection(entry.description, tally, newFile, err, &lines,
                                     alsoToTheWeb)) {
    return false;
  }
  for (WebList* w : ctx.web) {
    if (!w->endCategory(err)) return false;
  }
  // A sorter that lost lines, or made some up, would leave a box whose
  // counts do not match the files under it.
  if (lines != tally.files) {
    *err = "sort failed: " + quoteName(newFile) + ": \"" + command + "\" wrote " +
           std::to_string(lines) + (lines == 1 ? " line" : " lines") + " for " +
           std::to_string(tally.files) + (tally.files == 1 ? " file" : " files");
    return false;
  }
  ctx.status.endCategory();
  return true;
}

}  // namespace

std::string sortCommand(int64_t files, const std::string& holdFile, const std::string& newFile) {
  if (files > kSortFilterLimit) return "qsort.exe " + holdFile + " " + newFile;
  return "sort.exe <" + holdFile + " >" + newFile;
}

bool runCategoryPass(const CategoryEntry& entry, size_t category, CategoryPassContext& ctx,
                     std::string* err) {
  ctx.status.beginCategory(entry.dirName, entry.description);
  const std::string& holdFile = ctx.holdFile;
  if (!createHoldFile(holdFile, ctx, err)) return false;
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
  if (!closeHoldFile(holdFile, ctx, err)) return false;

  ctx.status.showSorting(entry.description);
  if (!sortWorkFile(tally.files, ctx, err)) return false;
  ctx.status.endSorting();
  return writeCategory(entry, category, tally, sortCommand(tally.files, ctx.holdFile, ctx.newFile),
                       ctx.newFile, ctx, err);
}

namespace {

// A category whose sorter runs in a work directory of its own.
struct InFlight {
  size_t category = 0;
  size_t slot = 0;
  int id = -1;
  Tally tally;
  std::string command;
};

class SideBySide {
 public:
  SideBySide(const std::vector<CategoryEntry>& entries, CategoryPassContext& ctx,
             std::vector<std::string>& directories, const AfterCategory& after, size_t atOnce,
             const MoreDirectories& more)
      : entries_(entries),
        ctx_(ctx),
        dirs_(directories),
        after_(after),
        atOnce_(atOnce == 0 ? directories.size() : atOnce),
        more_(more),
        busy_(directories.size()),
        holdFds_(directories.size(), -1),
        holdLengths_(directories.size(), 0) {}
  ~SideBySide() {
    for (int fd : holdFds_)
      if (fd >= 0) ::close(fd);
  }
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  bool run(const std::function<bool()>& interrupted, std::string* err) {
    // A category whose counts are shown line by line runs alone, as one
    // category at a time runs it. A large sorter works beside the others,
    // on a terminal too: started side by side it is not given the screen,
    // and what it writes there comes back with its words.
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (interrupted()) return false;
      const Tally tally = ctx_.records.tally(i);
      const bool alone = ctx_.records.records() != 0 && ctx_.records.hasNegativeSize(i);
      if (alone) {
        while (!flight_.empty()) {
          if (!completeOldest(err)) return false;
          if (interrupted()) return false;
        }
        const Tally before = ctx_.bbsTally;
        if (!runCategoryPass(entries_[i], i, ctx_, err) || !after_(i, before, ctx_.newFile, err)) {
          return false;
        }
        continue;
      }
      if (!makeRoom(interrupted, err) || !startSorter(i, tally, err)) return false;
    }
    while (!flight_.empty()) {
      if (!completeOldest(err)) return false;
      if (interrupted()) return false;
    }
    return true;
  }

 private:
  std::string holdFile(size_t slot) const { return dirs_[slot] + "/" + kHoldFile; }
  std::string newFile(size_t slot) const { return dirs_[slot] + "/" + kNewFile; }

  // The category's lines to the slot's hold file. The run makes it once in
  // its work directory (nothing may stand there, a link neither) and keeps
  // it open: each later category writes over it from the start and cuts it
  // to length, through the descriptor of the file made tonight, so the
  // pages already in the cache are used again.
  bool writeHold(size_t slot, size_t category, std::string* err) {
    const std::string hold = holdFile(slot);
    std::string reason;
    int& fd = holdFds_[slot];
    if (fd < 0) {
      if (!removeFile(hold, &reason) || (fd = createNewFile(hold, &reason)) < 0) {
        *err = "cannot create: " + quoteName(hold) + ": " + reason;
        return false;
      }
    } else if (::lseek(fd, 0, SEEK_SET) != 0) {
      *err = "cannot write: " + quoteName(hold) + ": " + systemReason(errno);
      return false;
    }
    ctx_.hold.borrow(fd);
    if (!ctx_.records.writeLines(category, ctx_.hold, {}, err) || !closeHoldFile(hold, ctx_, err)) {
      return false;
    }
    // Cut only when shorter than before: FAT refuses to set a size the file
    // has already.
    const off_t length = ::lseek(fd, 0, SEEK_CUR);
    if (length < 0 || (length < holdLengths_[slot] && ::ftruncate(fd, length) != 0)) {
      *err = "cannot write: " + quoteName(hold) + ": " + systemReason(errno);
      return false;
    }
    holdLengths_[slot] = length;
    return true;
  }

  // Room for one more sorter at work: the oldest category written once its
  // sorter has ended; with every directory taken and the oldest still
  // sorting, a batch of directories more while fewer than atOnce_ work,
  // else the oldest waited for; with directories free but atOnce_ at work
  // (only once there are more directories than that), a wait for any.
  bool makeRoom(const std::function<bool()>& interrupted, std::string* err) {
    while (!flight_.empty()) {
      const bool room = ctx_.commands.running() < atOnce_;
      const bool full = flight_.size() == dirs_.size();
      const bool canGrow = more_ && !exhausted_;
      if (room && !full) return true;
      if (ctx_.commands.ended(flight_.front().id)) {
        if (!completeOldest(err)) return false;
      } else if (full && room && canGrow) {
        const size_t had = dirs_.size();
        if (!more_(&dirs_, err)) return false;
        exhausted_ = dirs_.size() == had;
        busy_.resize(dirs_.size(), false);
        holdFds_.resize(dirs_.size(), -1);
        holdLengths_.resize(dirs_.size(), 0);
      } else if (full && !canGrow) {
        if (!completeOldest(err)) return false;
      } else {
        ctx_.commands.waitForAnEnd([this] { ctx_.status.sync(); });
      }
      if (interrupted()) return false;
    }
    return true;
  }

  // The category's lines to the hold file of a free work directory, and its
  // sorter started there: "sort.exe <hold_fil >new_fil" or "qsort.exe
  // hold_fil new_fil" as ever.
  bool startSorter(size_t category, const Tally& tally, std::string* err) {
    size_t slot = 0;
    while (busy_[slot]) ++slot;
    if (!writeHold(slot, category, err) || !removeNewFile(newFile(slot), err)) return false;
    InFlight f;
    f.category = category;
    f.slot = slot;
    f.tally = tally;
    f.command = sortCommand(tally.files, kHoldFile, kNewFile);
    f.id = ctx_.commands.start(f.command, dirs_[slot]);
    busy_[slot] = true;
    flight_.push_back(std::move(f));
    return true;
  }

  // The oldest category's turn, in Category File order: its screen as one
  // category at a time shows it, its sorter waited for, its documents'
  // share written.
  bool completeOldest(std::string* err) {
    const InFlight f = flight_.front();
    flight_.pop_front();
    const CategoryEntry& entry = entries_[f.category];
    ctx_.status.beginCategory(entry.dirName, entry.description);
    const int32_t records = ctx_.records.records();
    if (records != 0) {
      ctx_.status.showRecord(records);
      ctx_.status.showCategoryCounts(CountText(f.tally.files).view(),
                                     CountText(f.tally.bytes).view());
    }
    const Tally before = ctx_.bbsTally;
    ctx_.bbsTally.bytes += f.tally.bytes;
    ctx_.status.showSorting(entry.description);
    CommandResult r = ctx_.commands.finish(f.id, [this] { ctx_.status.sync(); });
    const std::string made = newFile(f.slot);
    if (!checkSorted(f.command, r, made, ctx_, err)) return false;
    ctx_.status.endSorting();
    if (!writeCategory(entry, f.category, f.tally, f.command, made, ctx_, err) ||
        !after_(f.category, before, made, err)) {
      return false;
    }
    busy_[f.slot] = false;
    return true;
  }

  const std::vector<CategoryEntry>& entries_;
  CategoryPassContext& ctx_;
  std::vector<std::string>& dirs_;
  const AfterCategory& after_;
  const size_t atOnce_;  // sorters at work at a time
  const MoreDirectories& more_;
  bool exhausted_ = false;  // more_ gave none the last time
  std::vector<bool> busy_;
  std::deque<InFlight> flight_;
  std::vector<int> holdFds_;  // each work directory's hold file, once made
  std::vector<off_t> holdLengths_;
};

}  // namespace

bool runCategoryPasses(const std::vector<CategoryEntry>& entries, CategoryPassContext& ctx,
                       std::vector<std::string>& directories, const AfterCategory& after,
                       const std::function<bool()>& interrupted, std::string* err,
                       size_t atOnce, const MoreDirectories& more) {
  if (directories.size() < 2 || !ctx.commands.runsSideBySide()) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (interrupted()) return false;
      const Tally before = ctx.bbsTally;
      if (!runCategoryPass(entries[i], i, ctx, err) || !after(i, before, ctx.newFile, err)) {
        return false;
      }
    }
    return !interrupted();
  }
  SideBySide passes(entries, ctx, directories, after, atOnce, more);
  bool ok = passes.run(interrupted, err) && !interrupted();
  // Whatever still runs (after a failure, or a signal) is ended and waited
  // for: no sorter outlives the passes.
  ctx.commands.abandonAll();
  return ok;
}

}  // namespace kel
