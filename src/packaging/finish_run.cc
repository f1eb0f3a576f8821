#include "packaging/finish_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "packaging/archive_members.h"
#include "packaging/archiver.h"
#include "platform/file_ops.h"
#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

namespace {

using Kind = JournalEntry::Kind;

void discard(PendingDocument& doc) {
  std::string ignored;
  if (doc.writer.isOpen()) doc.writer.close(&ignored);
  doc.file.discard();
}

// Whole on disk, fsynced, before any of last night's is touched.
bool complete(PendingDocument& doc, std::string* err) {
  std::string reason;
  if (!doc.writer.close(&reason) || !doc.file.close(&reason)) {
    *err = "cannot write: " + quoteName(doc.target) + ": " + reason;
    return false;
  }
  return true;
}

void rollBack(Journal& journal, Warnings& warnings) {
  std::vector<ReplayProblem> problems;
  journal.rollBack(&problems);
  for (const ReplayProblem& p : problems) {
    warnings.add(WarningKind::kPutBack, replayProblemText(p));
  }
}

// Last night's documents stay under names of their own until the night is
// committed: each a second name (hard link), so the document is never
// missing, or where links cannot be made, the document renamed. One that
// was not there last night is announced as absent, so that a roll back
// takes tonight's away. Then all go into place. Every step is in the
// journal before it is made (guarantees 1 and 5).
bool placeDocuments(const std::vector<PendingDocument*>& docs, Journal& journal,
                    std::string* err) {
  std::vector<JournalEntry> entries;
  for (PendingDocument* doc : docs) {
    const std::string& file = doc->file.file();
    if (fileExists(file)) {
      // Never this run's own (the journal's replay removed those): a name
      // left by hand, or planted, and not the run's to remove.
      std::string reason;
      if (!nameIsFree(keptNameFor(file), &reason)) {
        *err = "cannot create " + quoteName(keptNameFor(file)) + ": " + reason + " (" + kNotOurs +
               ")";
        return false;
      }
      entries.push_back({Kind::kKept, file, keptNameFor(file)});
    } else {
      entries.push_back({Kind::kAbsent, file, ""});
    }
  }
  std::string reason;
  if (!journal.record(entries, &reason)) {
    *err = "cannot write: " + quoteName(journal.path()) + ": " + reason;
    return false;
  }
  for (size_t i = 0; i < docs.size(); ++i) {
    if (entries[i].kind != Kind::kKept) continue;
    if (!linkFile(entries[i].path, entries[i].copy, &reason) &&
        !renameFile(entries[i].path, entries[i].copy, &reason)) {
      *err = "cannot replace: " + quoteName(docs[i]->target) + ": " + reason;
      return false;
    }
  }
  // The kept names on disk before any document is replaced.
  std::set<std::string> dirs;
  for (const JournalEntry& e : entries) {
    if (e.kind == Kind::kKept) dirs.insert(directoryOf(e.path));
  }
  for (const std::string& dir : dirs) syncDirectory(dir);
  for (PendingDocument* doc : docs) {
    if (!doc->file.commit(&reason)) {
      *err = "cannot replace: " + quoteName(doc->target) + ": " + reason;
      return false;
    }
  }
  return true;
}

// Last night's archive while the archiver works: a whole copy (an archiver
// may change its archive in place), or its absence, in the journal; and the
// archiver's own temporary beside it, so that a next run removes it should
// the archiver be killed.
struct KeptArchive {
  std::string file;  // the archive, links followed
  bool existed = false;
  std::optional<FileState> before;  // last night's, as the archiver finds it
};

bool copyArchive(const std::string& file, Journal& journal, std::string* reason) {
  const std::string kept = keptNameFor(file);
  if (!nameIsFree(kept, reason)) {
    *reason = "cannot create " + quoteName(kept) + ": " + *reason + " (" + kNotOurs + ")";
    return false;
  }
  int in = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    *reason = systemReason(errno);
    return false;
  }
  ReplaceFile copy;
  bool ok = copy.begin(kept, {&journal, file}, reason);
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR && pendingTermination() == 0) continue;
    if (n < 0) *reason = systemReason(errno);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = copy.write(std::string_view(buf, static_cast<size_t>(n)), reason);
  }
  ::close(in);
  // The copy is whole before the journal calls it last night's.
  return ok && copy.close(reason) && journal.record({Kind::kKept, file, kept}, reason) &&
         copy.commit(reason);
}

bool keepArchive(const std::string& archive, const std::string& file, Journal& journal,
                 KeptArchive* k, std::string* err) {
  std::string reason;
  k->file = file;
  k->existed = fileExists(k->file);
  bool ok = k->existed ? copyArchive(k->file, journal, &reason)
                       : journal.record({Kind::kAbsent, k->file, ""}, &reason);
  // The archiver's own temporary: made by it, announced here.
  if (ok && !nameIsFree(temporaryNameFor(k->file), &reason)) {
    reason = "cannot create " + quoteName(temporaryNameFor(k->file)) + ": " + reason + " (" +
             kNotOurs + ")";
    ok = false;
  }
  ok = ok && journal.record({Kind::kTemporary, temporaryNameFor(k->file), ""}, &reason);
  if (ok) k->before = fileState(k->file);
  if (!ok) *err = "cannot keep last night's archive: " + quoteName(archive) + ": " + reason;
  return ok;
}

}  // namespace

std::string replayProblemText(const ReplayProblem& p) {
  return p.what + ": " + quoteName(p.path) + ": " + p.reason;
}

std::vector<PendingDocument*> EndOfRun::documents() {
  std::vector<PendingDocument*> docs = {&list, &bulletin};
  for (PendingDocument* extra : {&utf8Copy, &newList, &html, &json}) {
    if (!extra->target.empty()) docs.push_back(extra);
  }
  return docs;
}

std::string keptTextWarning(const EndOfRun& end) {
  if (!end.deleteRequested ||
      archiverCommand(end.compressionLetter, end.compressedFileCopy, end.directoryTextCopy)) {
    return {};
  }
  return "Directory Text File kept: " + quoteName(end.list.target) +
         ": the delete answer is y but no archiver is selected";
}

void abandonRun(EndOfRun& end, StatusScreen& status, Warnings& warnings) {
  for (PendingDocument* doc : end.documents()) discard(*doc);
  for (const std::string& name : end.workFiles) {
    if (!isDirectory(name)) removeFile(name);
  }
  if (end.journal) rollBack(*end.journal, warnings);
  status.finish();
}

std::string strictFailure(size_t warnings) {
  return "failed by --strict on " + std::to_string(warnings) +
         (warnings == 1 ? " warning" : " warnings") + "; last night's documents stay";
}

bool finishRun(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands, std::string* err,
               Warnings& warnings) {
  Journal& journal = *end.journal;
  // Every document is complete on disk before the archiver reads the list.
  // All are completed before any replaces last night's, so a full disk
  // leaves all of last night's documents. (The list first: its UTF-8 copy
  // is made as it is written, up to its last block.)
  std::vector<PendingDocument*> docs = end.documents();
  for (PendingDocument* doc : docs) {
    if (!complete(*doc, err)) {
      abandonRun(end, status, warnings);
      return false;
    }
  }
  std::optional<std::string> command =
      archiverCommand(end.compressionLetter, end.compressedFileCopy, end.directoryTextCopy);
  // The archiver is the last step that can fail the run: last night's
  // documents and archive are kept until it has succeeded.
  KeptArchive archive;
  const std::string& archiveFile = end.archiveFile.empty() ? end.archive : end.archiveFile;
  if ((command && !keepArchive(end.archive, archiveFile, journal, &archive, err)) ||
      !placeDocuments(docs, journal, err)) {
    abandonRun(end, status, warnings);
    return false;
  }
  status.beforeArchiver();
  for (const std::string& name : end.workFiles) removeFile(name);

  bool done = true;
  if (!command) {
    if (std::string kept = keptTextWarning(end); !kept.empty()) {
      warnings.add(WarningKind::kKeptText, std::move(kept));
    }
  } else {
    status.beforeExternalProgram();
    // Tonight's list is read for the check while the archiver compresses
    // it, on a core of its own: a list of hundreds of megabytes then costs
    // the check nothing after the archiver.
    const char letter = end.compressionLetter[0];
    const std::string& listFile = end.list.file.file();
    ListChecksum tonight;
    std::thread reading;
    try {
      reading = threadTakingNoSignal([&tonight, letter, &listFile] { tonight = listChecksum(letter, listFile); });
    } catch (const std::system_error&) {  // no thread to be had: read after
    }
    CommandResult r = commands.run(*command);
    if (reading.joinable()) {
      reading.join();
    } else {
      tonight = listChecksum(letter, listFile);
    }
    status.afterExternalProgram();
    // A termination signal while it worked fails the run too (the archiver
    // was ended with it, or finished regardless).
    done = r.succeeded() && pendingTermination() == 0;
    if (!r.succeeded()) {
      *err = "archiver failed: " + commandFailure(*command, r);
    } else if (std::optional<FileState> after = fileState(archive.file);
               !after || (archive.existed && after == archive.before)) {
      // With the delete answer, tonight's list would be in no archive at all.
      *err = "archiver failed: \"" + *command + "\" exited with status 0 but did not write " +
             quoteName(end.archive);
      done = false;
    } else if (std::string lacks = memberMissing(letter, archive.file, end.archive, end.list.target,
                                                 listFile, tonight);
               !lacks.empty()) {
      // Touched, emptied or rewritten with last night's bytes.
      *err = "archiver failed: \"" + *command + "\" exited with status 0 but " + lacks;
      done = false;
    } else if (std::string words = r.words(); !words.empty()) {
      warnings.add(WarningKind::kArchiver,
                   "archiver \"" + *command + "\" succeeded and said: " + words);
      if (end.strict) {
        *err = strictFailure(warnings.countedForStrict());
        done = false;
      }
    }
    // Without a compressed copy the night's list would be gone: delete the
    // text only once the archiver has succeeded.
    if (done && end.deleteRequested) {
      std::string reason;
      if (!removeFile(end.list.target, &reason)) {
        warnings.add(WarningKind::kDelete,
                     "cannot delete: " + quoteName(end.list.target) + ": " + reason);
        if (end.strict) {
          *err = strictFailure(warnings.countedForStrict());
          done = false;
        }
      }
    }
  }
  if (done) {
    // The commit point (guarantee 3): once `commit` is on disk, tonight's
    // stands; what is left to remove after it is the next run's to finish.
    std::vector<ReplayProblem> problems;
    std::string reason;
    if (!journal.commit(&problems, &reason)) {
      if (!reason.empty()) {
        *err = "cannot write: " + quoteName(journal.path()) + ": " + reason;
        done = false;
      }
      for (const ReplayProblem& p : problems) {
        warnings.add(WarningKind::kJournal, replayProblemText(p));
      }
    }
  }
  if (!done) rollBack(journal, warnings);
  status.finish();
  return done;
}

}  // namespace kel
