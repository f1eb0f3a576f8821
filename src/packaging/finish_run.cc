#include "packaging/finish_run.h"

#include "packaging/archiver.h"
#include "platform/file_ops.h"
#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

namespace {

void discard(PendingDocument& doc) {
  std::string ignored;
  if (doc.writer.isOpen()) doc.writer.close(&ignored);
  if (!doc.temporary.empty()) removeFile(doc.temporary);
}

bool complete(PendingDocument& doc, std::string* err) {
  std::string reason;
  if (!doc.writer.close(&reason)) {
    *err = "cannot write: " + quoteName(doc.target) + ": " + reason;
    return false;
  }
  return true;
}

bool putInPlace(PendingDocument& doc, std::string* err) {
  std::string reason;
  if (!renameFile(doc.temporary, doc.file(), &reason)) {
    *err = "cannot replace: " + quoteName(doc.target) + ": " + reason;
    return false;
  }
  doc.temporary.clear();
  return true;
}

// Last night's document stays under a name of its own until those after it
// (and the archiver, when there is one) have succeeded: a hard link, so the
// document is never missing, or where links cannot be made, the document
// renamed. A document that was not there last night gets an empty mark
// instead, so that a run killed before it was done has it taken away.
struct Kept {
  std::string name;  // empty: nothing kept
  bool linked = false;
  bool none = false;  // `name` is the mark: there was no document
};

bool keep(const PendingDocument& doc, Kept* kept, std::string* err) {
  const std::string& file = doc.file();
  std::string reason;
  if (!fileExists(file)) {
    std::string mark = newDocumentNameFor(file);
    removeFile(mark);
    if (!createEmptyFile(mark, &reason)) {
      *err = "cannot create: " + quoteName(mark) + ": " + reason;
      return false;
    }
    *kept = {mark, false, true};
    return true;
  }
  std::string name = keptNameFor(file);
  removeFile(name);
  if (linkFile(file, name, &reason)) {
    *kept = {name, true};
    return true;
  }
  if (renameFile(file, name, &reason)) {
    *kept = {name, false};
    return true;
  }
  *err = "cannot replace: " + quoteName(doc.target) + ": " + reason;
  return false;
}

// A document back as it was last night, or gone when there was none.
void putDocumentBack(const PendingDocument& doc, const Kept& kept,
                     std::vector<std::string>& warnings) {
  std::string reason;
  bool back = kept.name.empty() || kept.none ? removeFile(doc.file(), &reason)
                                             : renameFile(kept.name, doc.file(), &reason);
  if (back && kept.none) removeFile(kept.name);
  if (!back) warnings.push_back("cannot put last night's back: " + quoteName(doc.target) + ": " + reason);
}

// The night's documents going into place, last night's kept beside them
// until the run is done.
class Commit {
 public:
  // All of the night's documents go into place, or none: should one fail,
  // those already in place go back to last night's, the last first. With
  // `keepAll` (an archiver is still to come) the last is kept too, and all
  // stay kept until release() or putBack(); else they go once all are in
  // place.
  bool place(const std::vector<PendingDocument*>& docs, bool keepAll, std::string* err,
             std::vector<std::string>& warnings) {
    docs_ = docs;
    kept_.assign(docs.size(), Kept{});
    for (; placed_ < docs.size(); ++placed_) {
      PendingDocument& doc = *docs[placed_];
      // Without an archiver the last has nothing after it that could fail.
      const bool last = placed_ + 1 == docs.size();
      if ((keepAll || !last) && !keep(doc, &kept_[placed_], err)) {
        putBack(warnings);
        return false;
      }
      if (!putInPlace(doc, err)) {
        const Kept& k = kept_[placed_];
        if (!k.linked && !k.none && !k.name.empty()) renameFile(k.name, doc.file(), nullptr);
        if (k.linked || k.none) removeFile(k.name);
        putBack(warnings);
        return false;
      }
    }
    if (!keepAll) release();
    return true;
  }

  // Every document placed goes back to last night's, the last first.
  void putBack(std::vector<std::string>& warnings) {
    while (placed_ > 0) {
      --placed_;
      putDocumentBack(*docs_[placed_], kept_[placed_], warnings);
    }
  }

  void release() {
    for (const Kept& k : kept_) {
      if (!k.name.empty()) removeFile(k.name);
    }
    kept_.clear();
    placed_ = 0;
  }

 private:
  std::vector<PendingDocument*> docs_;
  std::vector<Kept> kept_;
  size_t placed_ = 0;
};

// Last night's archive while the archiver works: a copy, since an archiver
// may change its archive in place, or an empty mark that there was none.
// Either tells the next run, should this one be killed, that it was not
// done: that run puts last night's documents and archive back.
struct KeptArchive {
  std::string file;  // the archive, links followed
  std::string kept;  // the copy or the mark; empty: nothing kept
  bool existed = false;
  std::optional<FileState> before;  // last night's, as the archiver finds it
};

bool keepArchive(const std::string& archive, const std::string& file, KeptArchive* k,
                 std::string* err) {
  std::string reason;
  k->file = file;
  k->existed = fileExists(k->file);
  std::string name = k->existed ? keptArchiveNameFor(k->file) : noArchiveNameFor(k->file);
  removeFile(name);
  const bool ok = k->existed ? copyFileAs(k->file, name, &reason) : createEmptyFile(name, &reason);
  if (ok) {
    k->kept = std::move(name);
    k->before = fileState(k->file);
  }
  if (!ok) *err = "cannot keep last night's archive: " + quoteName(archive) + ": " + reason;
  return ok;
}

// The archive back as it was: the copy renamed over what the archiver
// left, or that removed when there was none. Should that fail, the copy or
// mark stays for the next run to deal with.
void putBackArchive(const KeptArchive& k, const std::string& archive,
                    std::vector<std::string>& warnings) {
  if (k.kept.empty()) return;
  std::string reason;
  const bool back = k.existed ? renameFile(k.kept, k.file, &reason)
                              : removeFile(k.file, &reason) && removeFile(k.kept, &reason);
  if (!back) warnings.push_back("cannot put last night's back: " + quoteName(archive) + ": " + reason);
}

}  // namespace

std::vector<PendingDocument*> EndOfRun::documents() {
  std::vector<PendingDocument*> docs = {&list, &bulletin};
  for (PendingDocument* extra : {&utf8Copy, &newList}) {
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

void abandonRun(EndOfRun& end, StatusScreen& status) {
  for (PendingDocument* doc : end.documents()) discard(*doc);
  for (const std::string& name : end.workFiles) removeFile(name);
  status.finish();
}

std::string strictFailure(size_t warnings) {
  return "failed by --strict on " + std::to_string(warnings) +
         (warnings == 1 ? " warning" : " warnings") + "; last night's documents stay";
}

bool finishRun(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands, std::string* err,
               std::vector<std::string>& warnings) {
  // Every document is complete on disk before the archiver reads the list.
  // All are completed before any replaces last night's, so a full disk
  // leaves all of last night's documents. (The list first: its UTF-8 copy
  // is made as it is written, up to its last block.)
  std::vector<PendingDocument*> docs = end.documents();
  for (PendingDocument* doc : docs) {
    if (!complete(*doc, err)) {
      abandonRun(end, status);
      return false;
    }
  }
  std::optional<std::string> command =
      archiverCommand(end.compressionLetter, end.compressedFileCopy, end.directoryTextCopy);
  // The archiver is the last step that can fail the run: last night's
  // documents and archive are kept until it has succeeded.
  KeptArchive archive;
  if (command && !keepArchive(end.archive, end.archiveFile.empty() ? end.archive : end.archiveFile,
                                &archive, err)) {
    abandonRun(end, status);
    return false;
  }
  Commit commit;
  if (!commit.place(docs, command.has_value(), err, warnings)) {
    putBackArchive(archive, end.archive, warnings);
    abandonRun(end, status);
    return false;
  }
  status.beforeArchiver();
  for (const std::string& name : end.workFiles) removeFile(name);

  if (!command) {
    if (std::string kept = keptTextWarning(end); !kept.empty()) warnings.push_back(std::move(kept));
    status.finish();
    return true;
  }
  status.beforeExternalProgram();
  CommandResult r = commands.run(*command);
  status.afterExternalProgram();
  // A termination signal while it worked fails the run too (the archiver
  // was ended with it, or finished regardless).
  bool done = r.succeeded() && pendingTermination() == 0;
  if (!r.succeeded()) {
    *err = "archiver failed: " + commandFailure(*command, r);
  } else if (std::optional<FileState> after = fileState(archive.file);
             !after || (archive.existed && after == archive.before)) {
    // With the delete answer, tonight's list would be in no archive at all.
    *err = "archiver failed: \"" + *command + "\" exited with status 0 but did not write " +
           quoteName(end.archive);
    done = false;
  } else if (std::string words = r.words(); !words.empty()) {
    warnings.push_back("archiver \"" + *command + "\" succeeded and said: " + words);
    if (end.strict) {
      *err = strictFailure(warnings.size());
      done = false;
    }
  }
  // Without a compressed copy the night's list would be gone: delete the
  // text only once the archiver has succeeded.
  if (done && end.deleteRequested) {
    std::string reason;
    if (!removeFile(end.list.target, &reason)) {
      warnings.push_back("cannot delete: " + quoteName(end.list.target) + ": " + reason);
      if (end.strict) {
        *err = strictFailure(warnings.size());
        done = false;
      }
    }
  }
  if (!done) {
    commit.putBack(warnings);
    putBackArchive(archive, end.archive, warnings);
    status.finish();
    return false;
  }
  // Done: the archive's copy or mark goes first, so that a run killed from
  // here on leaves tonight's documents to the next.
  removeFile(archive.kept);
  commit.release();
  status.finish();
  return true;
}

}  // namespace kel
