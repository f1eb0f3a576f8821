// The board's inputs read once per run, before the first category: the
// Category File whole, then the KEL file and its chain routed to the
// categories. Every category then works on that one reading.
#pragma once

#include <cstdint>
#include <string>

#include "console/status_screen.h"
#include "input/category_file.h"
#include "input/kel_file.h"
#include "listing/category_records.h"
#include "platform/dos_names.h"
#include "run/board_files.h"
#include "text/warnings.h"

namespace kel {

struct BoardInputs {
  CategoryFileRead categories;
  Warnings databaseWarnings;  // the chain's, and the lines left out
  KelReader kel{databaseWarnings};
  CategoryRecords records;
  // Why an input could not be opened or read ("what: "file": reason"):
  // told once the documents are started, as if the inputs had been opened
  // then. Empty when both were read.
  std::string error;
};

// Reads the inputs `files` names into *in, continuation names resolved by
// `names`; the record number shows on `status` as the database is read.
// False only when a termination signal came.
bool readInputs(const BoardFiles& files, const NameResolver& names, StatusScreen& status,
                BoardInputs* in);

// The inputs' warnings in the run's order: the Category File's lines up to
// its first category, the database's, then the Category File's others.
void addInputWarnings(const BoardInputs& in, Warnings* warnings);

// The records a new-files list would leave out for want of a readable
// date, counted once for each category they are listed in, as a run
// counts them.
int64_t undatedRecords(const BoardInputs& in);

}  // namespace kel
