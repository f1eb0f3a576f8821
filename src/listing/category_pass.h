// One category's share of the documents: its files selected from the KEL
// file into hold_fil and counted, sorted by an external program into
// new_fil, then its bulletin line and its boxed section of the master list.
#pragma once

#include <string>
#include <string_view>

#include "console/status_screen.h"
#include "documents/count_format.h"
#include "documents/directory_text_file.h"
#include "input/category_file.h"
#include "input/kel_file.h"
#include "platform/command.h"
#include "platform/dos_text.h"

namespace kel {

// The work files of the category passes, in the current directory.
inline constexpr const char* kHoldFile = "hold_fil";
inline constexpr const char* kNewFile = "new_fil";

// Up to this many files go through the system's sort filter; more through
// qsort.exe, which takes file names.
inline constexpr int64_t kSortFilterLimit = 700;
inline constexpr const char* kSortFilterCommand = "sort.exe <hold_fil >new_fil";
inline constexpr const char* kLargeSortCommand = "qsort.exe hold_fil new_fil";

// The sort command for a category of `files` files, naming the work files
// as given: the commands above for hold_fil and new_fil.
std::string sortCommand(int64_t files, const std::string& holdFile, const std::string& newFile);

// What every pass works with, owned by the run.
struct CategoryPassContext {
  KelReader& kel;
  DirectoryTextFile& list;
  DosWriter& bulletin;
  StatusScreen& status;
  CommandInterpreter& commands;
  Tally& bbsTally;
  DosWriter& hold;         // reused by every pass for hold_fil
  std::string kelFileName;       // names for the messages
  std::string bulletinFileName;
  // The work files: a board kept by DOS may hold them as HOLD_FIL and NEW_FIL,
  // which are then used in place.
  std::string holdFile = kHoldFile;
  std::string newFile = kNewFile;
};

// The record step: a record that carries `areaCode` goes to hold_fil as an
// 80-column line ("%-80.80s\n" of its listing text), and its size counts in
// both tallies. Returns whether it was selected.
bool selectRecord(const FileRecord& record, std::string_view areaCode, DosWriter& hold,
                  Tally& categoryTally, Tally& bbsTally);

// The whole pass for one category. False with "what: file: reason" in *err
// when a file cannot be written or read, or the sort fails; the run then
// ends in error.
bool runCategoryPass(const CategoryEntry& entry, CategoryPassContext& ctx, std::string* err);

}  // namespace kel
