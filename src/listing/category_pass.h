// One category's share of the documents: its files, routed to it by the one
// read of the database, written to hold_fil, sorted by an external program
// into new_fil, then its bulletin line and its boxed section of the master
// list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/status_screen.h"
#include "documents/count_format.h"
#include "documents/directory_text_file.h"
#include "documents/web_list.h"
#include "input/category_file.h"
#include "listing/category_records.h"
#include "platform/command.h"
#include "platform/dos_text.h"
#include "text/warnings.h"

namespace kel {

// The work files of the category passes, in the current directory.
inline constexpr const char* kHoldFile = "hold_fil";
inline constexpr const char* kNewFile = "new_fil";
// With sorters side by side, each works in a directory of its own with
// these names in it: "kel_lst.work.1", "kel_lst.work.2", ...
inline constexpr const char* kWorkDirectoryPrefix = "kel_lst.work.";

// Up to this many files go through the system's sort filter; more through
// qsort.exe, which takes file names.
inline constexpr int64_t kSortFilterLimit = 700;

// The sort command for a category of `files` files, naming the work files
// as given: "sort.exe <hold_fil >new_fil" or "qsort.exe hold_fil new_fil".
std::string sortCommand(int64_t files, const std::string& holdFile, const std::string& newFile);

// What every pass works with, owned by the run.
struct CategoryPassContext {
  CategoryRecords& records;
  DirectoryTextFile& list;
  DosWriter& bulletin;
  StatusScreen& status;
  CommandInterpreter& commands;
  Tally& bbsTally;
  DosWriter& hold;         // reused by every pass for hold_fil
  std::string bulletinFileName;  // for the messages
  // The work files: a board kept by DOS may hold them as HOLD_FIL and NEW_FIL,
  // which are then used in place.
  std::string holdFile = kHoldFile;
  std::string newFile = kNewFile;
  // Where a sorter that succeeded but wrote on standard error is told of
  // (each text once, the first few); null: nowhere.
  Warnings* warnings = nullptr;
  // What the sorters have said so far, each text once.
  std::vector<std::string> sorterWords = {};
  bool sorterSaidMore = false;  // past the first few: told that there was more
  // The web page and the JSON (--html, --json) the pass's lines go to as
  // well; none when not asked for.
  std::vector<WebList*> web = {};
};

// The whole pass for one category, `category` as numbered by
// ctx.records.addCategory. False with "what: file: reason" in *err
// when a file cannot be written or read, or the sort fails; the run then
// ends in error.
bool runCategoryPass(const CategoryEntry& entry, size_t category, CategoryPassContext& ctx,
                     std::string* err);

// Called in Category File order once a category's section is written, with
// the bbs totals before it and the new_fil its sorter wrote. False (with
// *err) ends the passes.
using AfterCategory = std::function<bool(size_t category, const Tally& before,
                                         const std::string& newFile, std::string* err)>;

// Every category's pass. With one directory or none (or an interpreter that
// runs one command at a time), one category after another in ctx's work
// files. With several, a sorter per work directory runs at the same time
// as the others (each directory made, and named in the night's journal, by
// the caller), while the categories before are formatted: the documents,
// the screen and `after` see the categories in Category File order, as one
// at a time would give them. A category whose counts are shown line by
// line runs alone. `interrupted` is asked between categories.
// Makes more work directories, appending them to *dirs; false with the
// reason in *err.
using MoreDirectories = std::function<bool(std::vector<std::string>* dirs, std::string* err)>;

// At most `atOnce` sorters work at a time (0: one per directory). When every
// directory holds a category and the oldest still sorts while fewer than
// `atOnce` work, `more` (when given) is asked for more, so that the
// categories after a large one wait in theirs, sorted, while it sorts.
bool runCategoryPasses(const std::vector<CategoryEntry>& entries, CategoryPassContext& ctx,
                       std::vector<std::string>& directories, const AfterCategory& after,
                       const std::function<bool()>& interrupted, std::string* err,
                       size_t atOnce = 0, const MoreDirectories& more = {});

}  // namespace kel
