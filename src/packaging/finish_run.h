// The end of the run: the documents put in place, the work files deleted,
// the archiver run, the text deleted on request, the screen cleared.
#pragma once

#include <string>
#include <vector>

#include "console/status_screen.h"
#include "platform/command.h"
#include "platform/dos_text.h"
#include "platform/journal.h"
#include "platform/replace_file.h"
#include "text/warnings.h"

namespace kel {

// A document written to a temporary file beside its target, so that a failed
// run leaves the previous one as it was.
struct PendingDocument {
  // The temporary beside the file replaced: the target, or the file it
  // links to (a bulletin linked into the BBS's text directory stays linked).
  ReplaceFile file;
  DosWriter writer;    // writes into file's temporary
  std::string target;  // the name the settings give it, for messages
};

// What the end of the run needs of the settings, and the two documents.
struct EndOfRun {
  Journal* journal = nullptr;       // the night's, under the board lock
  std::string compressionLetter;    // the compression setting's first character
  std::string compressedFileCopy;   // working copies, each ending in a blank
  std::string directoryTextCopy;
  bool deleteRequested = false;     // the text deleted once it is compressed
  std::string archive;              // the archive the archiver writes, when one is selected
  std::string archiveFile;          // that archive with its links followed (empty: `archive`)
  bool strict = false;              // --strict: the archiver's words fail the run too
  PendingDocument list;             // the Directory Text File
  PendingDocument bulletin;
  // Written only when the command line asks (a target left empty is not):
  // the list's UTF-8 copy, the new-files list, the web page and the JSON.
  // Never archived.
  PendingDocument utf8Copy;
  PendingDocument newList;
  PendingDocument html;
  PendingDocument json;
  // Every document of the run, in the order they are put in place.
  std::vector<PendingDocument*> documents();
  // The category passes' work files, named once the passes may have made
  // them (and recorded in the journal); before that those names may still
  // be the board's own files, found in error.
  std::vector<std::string> workFiles;
};

// Closes every document (each fsynced), keeps last night's (a second name,
// or, where links cannot be made, the document renamed; the archive as a
// copy) and renames tonight's into place, all together, each step in the
// journal first. Then shows the cursor where the archiver writes, deletes
// the work files, runs the archiver and, when asked and the archiver
// succeeded, deletes the Directory Text File; commits the journal; clears
// the screen. Should a document fail to go into place, the archiver fail,
// say something under --strict, or a termination signal come meanwhile,
// the journal's roll back brings last night's back. False with
// "what: file: reason" in *err when a document cannot be completed or put
// in place or the archiver fails (empty after a signal). Warnings are added
// to `warnings`.
bool finishRun(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands, std::string* err,
               Warnings& warnings);

// The last line of a run that --strict failed on `warnings` warnings.
std::string strictFailure(size_t warnings);

// The warning finishRun gives when the delete answer is y and no archiver
// is selected (the list is kept), or empty: known before the documents are
// put in place.
std::string keptTextWarning(const EndOfRun& end);

// The end of a failed run: the journal rolled back (temporaries and work
// files removed, last night's documents as they were); the screen ends as
// after a completed run. What could not be put back is added to `warnings`.
void abandonRun(EndOfRun& end, StatusScreen& status, Warnings& warnings);

// A replay step that failed, as a warning or error.
std::string replayProblemText(const ReplayProblem& p);

}  // namespace kel
