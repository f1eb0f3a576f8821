#include "packaging/finish_run.h"

#include "packaging/archiver.h"
#include "platform/file_ops.h"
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

// Last night's first document stays under a name of its own until the
// second is in place too: a hard link, so the document is never missing,
// or where links cannot be made, the document renamed.
struct Kept {
  std::string name;  // empty: there was no document to keep
  bool linked = false;
};

bool keep(const PendingDocument& doc, Kept* kept, std::string* err) {
  const std::string& file = doc.file();
  if (!fileExists(file)) return true;
  std::string name = keptNameFor(file);
  removeFile(name);
  std::string reason;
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

// The first document back as it was after the second failed.
void putBack(const PendingDocument& doc, const Kept& kept, std::vector<std::string>& warnings) {
  std::string reason;
  bool back = kept.name.empty() ? removeFile(doc.file(), &reason)
                                : renameFile(kept.name, doc.file(), &reason);
  if (!back) warnings.push_back("cannot put last night's back: " + quoteName(doc.target) + ": " + reason);
}

// All of the night's documents go into place, or none: should one fail,
// those already in place go back to last night's, the last first.
bool commitDocuments(const std::vector<PendingDocument*>& docs, std::string* err,
                     std::vector<std::string>& warnings) {
  std::vector<Kept> kept(docs.size());
  size_t placed = 0;
  bool ok = true;
  for (; placed < docs.size(); ++placed) {
    PendingDocument& doc = *docs[placed];
    // The last has nothing after it that could fail.
    if (placed + 1 < docs.size() && !keep(doc, &kept[placed], err)) {
      ok = false;
      break;
    }
    if (!putInPlace(doc, err)) {
      const Kept& k = kept[placed];
      if (!k.linked && !k.name.empty()) renameFile(k.name, doc.file(), nullptr);
      if (k.linked) removeFile(k.name);
      ok = false;
      break;
    }
  }
  if (!ok) {
    while (placed-- > 0) putBack(*docs[placed], kept[placed], warnings);
    return false;
  }
  for (const Kept& k : kept) {
    if (!k.name.empty()) removeFile(k.name);
  }
  return true;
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
  if (!commitDocuments(docs, err, warnings)) {
    abandonRun(end, status);
    return false;
  }
  status.beforeArchiver();
  for (const std::string& name : end.workFiles) removeFile(name);

  bool completed = true;
  std::optional<std::string> command =
      archiverCommand(end.compressionLetter, end.compressedFileCopy, end.directoryTextCopy);
  bool archived = false;
  if (command) {
    status.beforeExternalProgram();
    CommandResult r = commands.run(*command);
    status.afterExternalProgram();
    archived = r.succeeded();
    if (!archived) {
      *err = "archiver failed: " + commandFailure(*command, r);
      completed = false;
    } else if (std::string words = r.words(); !words.empty()) {
      warnings.push_back("archiver \"" + *command + "\" succeeded and said: " + words);
    }
  }

  // Without a compressed copy the night's list would be gone: delete the
  // text only once the archiver has succeeded.
  if (end.deleteRequested) {
    if (archived) {
      std::string reason;
      if (!removeFile(end.list.target, &reason)) {
        warnings.push_back("cannot delete: " + quoteName(end.list.target) + ": " + reason);
      }
    } else if (std::string kept = keptTextWarning(end); !kept.empty()) {
      warnings.push_back(std::move(kept));
    }
  }
  status.finish();
  return completed;
}

}  // namespace kel
