// The end of the run: the documents put in place, the work files deleted,
// the archiver run, the text deleted on request, the screen cleared.
#pragma once

#include <string>
#include <vector>

#include "console/status_screen.h"
#include "platform/command.h"
#include "platform/dos_text.h"

namespace kel {

// The work files of the category passes, in the current directory.
inline constexpr const char* kHoldFile = "hold_fil";
inline constexpr const char* kNewFile = "new_fil";

// What a run has to tell after it ended: an error ("what: file: reason") and
// the warnings, in the order they came.
struct RunReport {
  std::string error;
  std::vector<std::string> warnings;
  int signal = 0;  // the termination signal that ended the run, or 0
  void warn(std::string text) { warnings.push_back(std::move(text)); }
};

// A document written to a temporary file beside its target, so that a failed
// run leaves the previous one as it was.
struct PendingDocument {
  DosWriter writer;
  std::string temporary;  // the file being written
  std::string target;     // the name it is put in place under
};

// What the end of the run needs of the settings, and the two documents.
struct EndOfRun {
  std::string compressionLetter;    // the compression setting's first character
  std::string compressedFileCopy;   // working copies, each ending in a blank
  std::string directoryTextCopy;
  char deleteAnswer = 0;            // the delete setting's first character
  PendingDocument list;             // the Directory Text File
  PendingDocument bulletin;
  // Set once the category passes may have made hold_fil and new_fil; before
  // that those names may still be the board's own files, found in error.
  bool workFilesInUse = false;
};

// Closes and renames both documents into place, restores the cursor, deletes
// hold_fil then new_fil, places the cursor at row 18, runs the archiver and,
// when asked and the archiver succeeded, deletes the Directory Text File;
// clears the screen. Returns the exit status: 0, or 1 with report->error set
// (a document that could not be completed, or an archiver that failed; the
// text is kept then).
int finishRun(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands,
              RunReport* report);

// The end of a failed run: the documents' temporaries and (once in use) the
// work files are removed, the previous documents stay as they were; the screen ends as after
// a completed run.
void abandonRun(EndOfRun& end, StatusScreen& status);

}  // namespace kel
