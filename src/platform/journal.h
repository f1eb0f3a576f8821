// The night's commit in one file: kel_lst.journal in the board directory,
// written only under the board lock.
//
// Guarantees (the fault tests cite them by number):
//  1. Until the journal is gone, last night's documents and archive can be
//     had back: each one tonight replaces is kept (a second name, or a
//     whole copy) before it is replaced, and a line naming it was on disk
//     before that.
//  2. Every file the run makes (a temporary, a work file or directory, the
//     kept copy) is named in the journal, on disk, before it is made; no
//     directory is ever searched for leftovers. (Not journaled: the lock
//     file, which stays, and the scratch file, unnamed or named only for
//     a moment.)
//  3. Deleting the journal, after its last line `commit` and the removal
//     of the kept copies, is the night's one commit point: before it a
//     failure, a signal or a kill brings back last night's whole; after it
//     tonight's stands whole.
//  4. Roll back and recovery are one replay, the last line first. A run
//     that fails replays its own journal; the next run replays a dead
//     run's right after it has taken the board lock, before it reads any
//     setting (the journal holds whole paths). Holding the lock proves
//     the dead run and every program it started have ended; no process
//     number is tested.
//  5. Durable: each line is fsynced before the act it announces, a
//     temporary before its rename, and each directory after a rename into
//     it (or a kept name made in it) before the journal moves on (a
//     directory the run cannot open, mode 0311, is not synced).
//  6. A journal that cannot be read or parsed stops the run with its name;
//     nothing is touched.
//  7. Only what the run made is removed or put back. A temporary or kept
//     name is journaled only once nothing stands there (anything found
//     ends the run with its name); the replay removes a temporary, or
//     puts a kept copy back, only when it is a regular file owned by the
//     run's user or by the owner of the file it stands for (the run as
//     root gives its files that owner). Anything else is left and named,
//     and the journal stays.
//
// States of a night (and the function that makes each step):
//   none          no journal: last night's stands whole (or tonight's,
//                 once committed)
//   open          the first line written: Journal::record()
//   making        temporaries, work files announced and made:
//                 Journal::record(), ReplaceFile::begin()
//   keeping       last night's kept or its absence announced, then kept:
//                 Journal::record(); finish_run's keepArchive(),
//                 placeDocuments()
//   placed        tonight's renamed over last night's: ReplaceFile::commit()
//                 (the archiver's own, in its process, likewise)
//   committed     `commit` on disk: Journal::commit()
//   none          kept copies and work files removed, the journal deleted:
//                 Journal::commit() (or, after a kill, Journal::recover())
// From any state before committed: Journal::rollBack() (in the run) or
// Journal::recover() (the next run) replays back to none with last night's.
//
// The names this program gives files, known here alone: the temporary
// "<file>.kel-tmp" and last night's kept copy "<file>.kel-old". No process
// number is part of them: the lock keeps a second run out, and the journal
// says whose they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel {

inline constexpr const char* kJournalFile = "kel_lst.journal";

// "<file>.kel-tmp": where `file`'s replacement is written.
std::string temporaryNameFor(const std::string& file);
// "<file>.kel-old": last night's `file` while tonight's is not committed.
std::string keptNameFor(const std::string& file);
// True when `name` is one of those two for some file: no document may
// stand there, or the run would take it for its own.
bool isTemporaryOrKeptName(const std::string& name);

// Said of a file found at one of those names: no run of this program left
// it (the journal names its own, and the replay removes them first).
inline constexpr const char* kNotOurs = "not made by kel_lst; remove it if it is a leftover";
// True when nothing stands at `name`, no link followed; else false with
// the reason (EEXIST's). Asked before such a name is journaled: what
// stands there is never opened, replaced or removed (guarantee 7).
bool nameIsFree(const std::string& name, std::string* err);

struct JournalEntry {
  enum class Kind {
    kTemporary,      // a file made to be renamed, or removed
    kWorkFile,       // a file the run works in, removed at its end
    kWorkDirectory,  // a directory the run works in, removed with its files
    kKept,           // last night's `path` kept as `copy`
    kAbsent,         // no `path` last night: tonight's goes on roll back
  };
  Kind kind = Kind::kTemporary;
  std::string path;  // whole (absolute) once recorded
  std::string copy;  // kKept: where last night's is kept
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The journal's text: "kel_lst journal 1", "pid N", one line an entry, and
// `commit`. Fields are separated by a tab; a backslash, tab or line end in
// a name is written \\, \t, \n.
std::string journalText(long pid, const std::vector<JournalEntry>& entries, bool committed);
// False with the reason (the line) when the text is not a journal. A last
// line without its line end was cut short by the end of its run: its act
// never began, and it is left out.
bool parseJournal(std::string_view text, std::vector<JournalEntry>* entries, bool* committed,
                  long* pid, std::string* err);

// A step of a replay that failed: what ("cannot put last night's back",
// "cannot remove"), the file, the system's reason.
struct ReplayProblem {
  std::string what, path, reason;
};

// Brings the files the entries name to last night's (roll back: kept
// copies renamed back, temporaries, work files and absent documents
// removed) or, `committed`, to tonight's (kept copies, temporaries and
// work files removed), the last entry first, then fsyncs the directories
// it changed. A directory standing where a file was is left alone, and no
// link is followed. What could not be done is added to `problems`; true
// when nothing was.
bool replayJournal(const std::vector<JournalEntry>& entries, bool committed,
                   std::vector<ReplayProblem>* problems);

class Journal {
 public:
  explicit Journal(std::string path = kJournalFile) : path_(std::move(path)) {}
  ~Journal();  // closes; the file stays for the next run (a run killed)
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::string& path() const { return path_; }
  bool isOpen() const { return fd_ >= 0; }

  // What the next run finds: no journal, one it replayed back to last
  // night's, or one committed whose end it finished.
  enum class Found { kNone, kRolledBack, kFinished };
  // Replays the journal a run that has ended left, and deletes it. False
  // with the reason in *err when it cannot be read or parsed (nothing
  // touched), or with `problems` when a step failed (the journal stays).
  bool recover(Found* found, std::vector<ReplayProblem>* problems, std::string* err);

  // Appends the entries (paths made whole), fsynced, before their acts.
  // The first call makes the journal, its directory fsynced. False with the
  // reason.
  bool record(const std::vector<JournalEntry>& entries, std::string* err);
  bool record(JournalEntry entry, std::string* err) { return record(std::vector{entry}, err); }

  // The commit point: `commit` fsynced, kept copies, temporaries and work
  // files removed, their directories fsynced, the journal deleted. Nothing
  // to do when nothing was recorded. False with the reason in *err when
  // `commit` could not be written (nothing committed), or with `problems`
  // after it (committed; the journal stays for the next run to finish).
  bool commit(std::vector<ReplayProblem>* problems, std::string* err);
  // Last night's back: the replay, the last entry first, then the journal
  // deleted (kept when a step failed, for the next run). Problems are
  // added to `problems`.
  bool rollBack(std::vector<ReplayProblem>* problems);

  const std::vector<JournalEntry>& entries() const { return entries_; }

 private:
  bool append(const std::string& text, std::string* err);
  bool finish(bool committed, std::vector<ReplayProblem>* problems);

  std::string path_;
  int fd_ = -1;
  std::vector<JournalEntry> entries_;
};

}  // namespace kel
