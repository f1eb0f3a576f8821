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
  if (!renameFile(doc.temporary, doc.target, &reason)) {
    *err = "cannot replace: " + quoteName(doc.target) + ": " + reason;
    return false;
  }
  doc.temporary.clear();
  return true;
}

std::string failure(const CommandResult& r) {
  if (!r.started) return "cannot be started: " + r.error;
  if (r.signal != 0) return "killed by signal " + std::to_string(r.signal);
  return "exited with status " + std::to_string(r.exitStatus);
}

}  // namespace

void abandonRun(EndOfRun& end, StatusScreen& status) {
  discard(end.list);
  discard(end.bulletin);
  for (const std::string& name : end.workFiles) removeFile(name);
  status.finish();
}

bool finishRun(EndOfRun& end, StatusScreen& status, CommandInterpreter& commands, std::string* err,
               std::vector<std::string>& warnings) {
  // Both documents are complete on disk before the archiver reads the list.
  // Both are completed before either replaces last night's, so a full disk
  // leaves both of last night's documents.
  if (!complete(end.list, err) || !complete(end.bulletin, err) || !putInPlace(end.list, err) ||
      !putInPlace(end.bulletin, err)) {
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
      *err =
          "archiver failed: " + quoteName(end.list.target) + ": \"" + *command + "\" " + failure(r);
      completed = false;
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
    } else if (!command) {
      warnings.push_back("Directory Text File kept: " + quoteName(end.list.target) +
                         ": the delete answer is y but no archiver is selected");
    }
  }
  status.finish();
  return completed;
}

}  // namespace kel
