// What a completed run tells at its end: the closing summary of --verbose,
// and each category's line as its pass completes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/count_format.h"
#include "input/category_file.h"
#include "packaging/finish_run.h"
#include "settings/settings.h"

namespace kel {

// What a completed run comes to, for the closing summary.
struct RunSummary {
  int64_t categories = 0;
  Tally totals;
  std::vector<std::string> written;  // the documents in place, in writing order
  std::string compressedFile;        // the compressed file without extension, or empty
  std::string archiver;              // the archiver program that made it
  std::string deletedText;           // the Directory Text File, deleted once compressed
};

// The summary as one line: "602 categories, 19,838 files, 1,234,567 bytes;
// wrote MLIST.TXT, BLT1.TXT; compressed MLIST with pkzip".
std::string summaryLine(const RunSummary& summary);

// What `end` has put in place: the documents there now (the Directory Text
// File gone when deleted once compressed) and the archiver that ran.
void summarise(EndOfRun& end, const Settings& settings, int64_t categories, const Tally& totals,
               RunSummary* summary);

// "12/602 CPM\ZCPR33: 112 files, 1,234,567 bytes": category `done` of
// `categories`, with the files and bytes its pass listed.
std::string categoryDoneLine(int64_t done, size_t categories, const CategoryEntry& entry,
                             const Tally& listed);

}  // namespace kel
