/*
 * Reads a database file and the files chained from it as one run of records. nextRecord hands over
 * here only for a file's first line or its end: nextRecordFrom looks for a continuation name in
 * the first, and at the end opens the file so named. current_ points to the reader in use, and
 * record numbers run on across files. A reader starts as ended, so open must succeed before any
 * record comes. A read failure in the first file is kept in error_, while trouble in a
 * continuation only warns and ends the chain.
 */
#include "input/kel_file.h"

#include <algorithm>
#include <optional>

#include "text/message_text.h"
#include "text/text_helpers.h"

namespace kel {

int32_t FileRecord::size() const {
  // Short lines are bounded by their own length, so one of 13 characters or fewer gives 0. Reading
  // stops at the first non-digit: "12,345" gives 12.
  size_t end = length_ < 21 ? length_ : 21;
  size_t i = 13;
  while (i < end && (text_[i] == ' ' || text_[i] == '\t')) ++i;
  bool negative = false;
  if (i < end && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
  uint32_t value = 0;
  for (; i < end && text_[i] >= '0' && text_[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text_[i] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

KelReader::KelReader(Warnings& warnings) : warnings_(warnings) {}

bool KelReader::open(const std::string& path, std::string* err) {
  // Closing first also marks the reader as ended, so after a failed open nextRecord gives nothing.
  close();
  if (!kel_.open(path, err)) return false;
  currentName_ = path;
  currentPath_ = path;
  continuationName_.clear();
  continuationPaths_.clear();
  visited_.clear();
  // The first file counts as visited, so a chain that leads back to it is caught.
  if (std::optional<FileId> id = fileIdentity(path)) visited_.push_back(*id);
  firstLine_ = true;
  recordNumber_ = 0;
  fileStart_ = 0;
  filesRead_.clear();
  error_.clear();
  ended_ = false;
  return true;
}

void KelReader::close() {
  continuation_.close();
  kel_.close();
  current_ = &kel_;
  ended_ = true;
}

void KelReader::setWorkFiles(std::vector<std::string> paths) { workFiles_ = std::move(paths); }

bool KelReader::nextRecordFrom(LineView r, FileRecord& record) {
  for (bool first = true; !ended_; first = false) {
    // The first turn uses the line nextRecord has already read; later turns read from the
    // continuation just opened, which may itself be empty.
    if (!first) r = current_->readLineView(kKelLineLimit);
    if (!r.reachedEnd) {
      if (firstLine_) {
        // The marker search works on a terminated copy of the first line.
        std::memcpy(line_, r.text, r.length);
        line_[r.length] = '\0';
        continuationName_ = continuationName(line_);
        firstLine_ = false;
      }
      recordNumber_ = static_cast<int32_t>(static_cast<uint32_t>(recordNumber_) + 1u);
      record = FileRecord(r.text, r.length);
      return true;
    }
    // The current file has ended.
    filesRead_.push_back({currentName_, currentPath_,
                          static_cast<int64_t>(static_cast<uint32_t>(recordNumber_) -
                                               static_cast<uint32_t>(fileStart_))});
    // The next file's records count from here, so recordInFile gives 1 for its first.
    fileStart_ = recordNumber_;
    if (!current_->error().empty()) {
      if (current_ == &kel_) {
        error_ = "cannot read: " + quoteName(currentName_) + ": " + current_->error();
      } else {
        warn("cannot read continuation file " + quoteName(currentName_) + ": " + current_->error() +
             "; the chain ends there");
      }
      continuation_.close();
      ended_ = true;
      break;
    }
    // Text that comes together with the end of the file is an unfinished line.
    if (r.length > 0) {
      warn("last line of " + quoteName(currentName_) + " not read: it has no line end");
    }
    if (current_->textAfterCtrlZ()) warn(ctrlZWarning(currentName_));
    continuation_.close();
    // A file without a first line names no next file.
    if (firstLine_ || continuationName_.empty() || !openContinuation()) {
      ended_ = true;
      break;
    }
  }
  return false;
}

std::string ctrlZWarning(const std::string& file) {
  return "text after the Ctrl-Z in " + quoteName(file) + " not read: a Ctrl-Z ends a DOS file";
}

std::string continuationName(const char* firstLine) {
  int open = findText("(", firstLine);
  if (open <= 0) return {};
  int close = findText(")", firstLine + open + 1);
  if (close <= 0) return {};  // no ")" after the "(", or an empty name
  // The second search starts just after the "(", so its result is also the name's length: in "see
  // (NEXT.DAT)" the "(" is at 4 and the result is 8.
  return std::string(firstLine + open + 1, static_cast<size_t>(close));
}

bool KelReader::resolveContinuation(std::string* path) {
  const std::string& name = continuationName_;
  if (!names_) {
    *path = name;
    return true;
  }
  ResolvedName resolved = names_->resolve(name);
  if (!resolved.ok()) {
    warn("cannot open continuation file " + quoteName(name) + ": " + resolved.error +
         "; the chain ends there");
    return false;
  }
  *path = std::move(resolved.path);
  return true;
}

bool KelReader::openContinuation() {
  // Warnings name the file as the marker does.
  const std::string& written = continuationName_;
  std::string name;
  if (!resolveContinuation(&name)) return false;
  continuationPaths_.push_back(name);
  std::optional<FileId> id = fileIdentity(name);
  for (const std::string& work : workFiles_) {
    // A work file is made only once its pass needs it: it may not exist yet.
    if (sameFile(name, work)) {
      warn("continuation file " + quoteName(written) + " is the work file " + quoteName(work) +
           "; the chain ends there");
      return false;
    }
  }
  // Without an identity the file can be neither compared nor remembered, so this check is passed
  // over.
  if (id) {
    for (const FileId& seen : visited_) {
      if (seen == *id) {
        warn("continuation file " + quoteName(written) +
             " was already read in this pass; the chain ends there");
        return false;
      }
    }
  }
  std::string reason;
  // The name is database text, which uploaders may have typed: only a
  // regular file is read, never a device or a named pipe.
  if (!continuation_.openRegular(name, &reason)) {
    warn("cannot open continuation file " + quoteName(written) + ": " + reason +
         "; the chain ends there");
    return false;
  }
  if (id) visited_.push_back(*id);
  current_ = &continuation_;
  // written refers to continuationName_, so it must be copied here before that string is cleared
  // below.
  currentName_ = written;
  currentPath_ = name;
  firstLine_ = true;
  continuationName_.clear();
  return true;
}

}  // namespace kel
