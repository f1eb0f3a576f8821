#include "input/kel_file.h"

#include <algorithm>
#include <optional>

#include "text/message_text.h"
#include "text/text_helpers.h"

namespace kel {

int32_t FileRecord::size() const {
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

KelReader::KelReader(std::vector<std::string>& warnings) : warnings_(warnings) {}

bool KelReader::open(const std::string& path, std::string* err) {
  close();
  if (!kel_.open(path, err)) return false;
  kelPath_ = path;
  kelId_ = fileIdentity(path);
  passEnded_ = true;
  return true;
}

void KelReader::close() {
  continuation_.close();
  kel_.close();
  current_ = &kel_;
  passEnded_ = true;
}

void KelReader::setWorkFiles(std::vector<std::string> paths) { workFiles_ = std::move(paths); }

bool KelReader::startRecordPass(std::string* err) {
  continuation_.close();
  current_ = &kel_;
  currentName_ = kelPath_;
  continuationName_.clear();
  firstLine_ = true;
  recordNumber_ = 0;
  error_.clear();
  visited_.clear();
  if (kelId_) visited_.push_back(*kelId_);
  passEnded_ = !kel_.rewind(err);
  return !passEnded_;
}

bool KelReader::nextRecordFrom(LineView r, FileRecord& record) {
  for (bool first = true; !passEnded_; first = false) {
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
    if (!current_->error().empty()) {
      if (current_ == &kel_) {
        error_ = current_->error();
      } else {
        warnOnce("cannot read continuation file " + quoteName(currentName_) + ": " + current_->error() +
                 "; the chain ends there");
      }
      continuation_.close();
      passEnded_ = true;
      break;
    }
    continuation_.close();
    // A file without a first line names no next file.
    if (firstLine_ || continuationName_.empty() || !openContinuation()) {
      passEnded_ = true;
      break;
    }
  }
  return false;
}

std::string continuationName(const char* firstLine) {
  int open = findText("(", firstLine);
  if (open <= 0) return {};
  int close = findText(")", firstLine + open + 1);
  if (close <= 0) return {};  // no ")" after the "(", or an empty name
  return std::string(firstLine + open + 1, static_cast<size_t>(close));
}

bool KelReader::resolveContinuation(std::string* path) {
  const std::string& name = continuationName_;
  if (!names_) {
    *path = name;
    return true;
  }
  auto known = std::find_if(resolved_.begin(), resolved_.end(),
                            [&](const auto& entry) { return entry.first == name; });
  if (known == resolved_.end()) {
    resolved_.emplace_back(name, names_->resolve(name));
    known = resolved_.end() - 1;
  }
  if (!known->second.ok()) {
    warnOnce("cannot open continuation file " + quoteName(name) + ": " + known->second.error +
             "; the chain ends there");
    return false;
  }
  *path = known->second.path;
  return true;
}

bool KelReader::openContinuation() {
  // Warnings name the file as the marker does.
  const std::string& written = continuationName_;
  std::string name;
  if (!resolveContinuation(&name)) return false;
  std::optional<FileId> id = fileIdentity(name);
  for (const std::string& work : workFiles_) {
    // A work file is made only once its pass needs it: it may not exist yet.
    if (sameFile(name, work)) {
      warnOnce("continuation file " + quoteName(written) + " is the work file " + work +
               "; the chain ends there");
      return false;
    }
  }
  if (id) {
    for (const FileId& seen : visited_) {
      if (seen == *id) {
        if (!cycleWarned_) {
          cycleWarned_ = true;
          warnings_.push_back("continuation file " + quoteName(written) +
                              " was already read in this pass; the chain ends there");
        }
        return false;
      }
    }
  }
  std::string reason;
  // The name is database text, which uploaders may have typed: only a
  // regular file is read, never a device or a named pipe.
  if (!continuation_.openRegular(name, &reason)) {
    warnOnce("cannot open continuation file " + quoteName(written) + ": " + reason + "; the chain ends there");
    return false;
  }
  if (id) visited_.push_back(*id);
  current_ = &continuation_;
  currentName_ = written;
  firstLine_ = true;
  continuationName_.clear();
  return true;
}

void KelReader::warnOnce(std::string message) {
  for (const std::string& w : warned_)
    if (w == message) return;
  warned_.push_back(message);
  warnings_.push_back(std::move(message));
}

}  // namespace kel
