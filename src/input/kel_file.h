// The KEL file: the board's file database, one fixed-column line per file,
// which may go on in a chain of continuation files.
//
// Columns of a standard line (80 characters and the line end): file name
// 0-12, size 13-20 (decimal text), date and description 21-76, area code
// 77-79. Lines are read in pieces of at most 84 characters; each piece is a
// record. The first line of every file may name the next file of the chain
// between "(" and ")".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/file_ops.h"
#include "text/warnings.h"

namespace kel {

constexpr size_t kKelLineLimit = 84;

// One record: a view of the line as read (line end included when present).
// Valid until the next nextRecord().
class FileRecord {
 public:
  FileRecord() = default;
  FileRecord(const char* text, size_t length) : text_(text), length_(length) {}

  std::string_view line() const { return {text_, length_}; }

  // Offsets 13 to 20 as a signed 32-bit decimal: leading blanks and tabs
  // skipped, one optional sign, digits up to the first non-digit; no digits
  // give 0; larger numbers wrap modulo 2^32.
  int32_t size() const;

  // Offsets 77 to 79 hold an area code only when all three stand before the
  // line end; a shorter line is never selected.
  bool hasAreaCode() const { return length_ >= 80 && text_[79] != '\n'; }
  std::string_view areaCode() const {
    return hasAreaCode() ? std::string_view(text_ + 77, 3) : std::string_view();
  }

  // The line less its last four characters (the line end and the area code
  // of a standard line).
  std::string_view listingText() const {
    return {text_, length_ > 4 ? length_ - 4 : 0};
  }

 private:
  const char* text_ = "";
  size_t length_ = 0;
};

// The warning for a file that holds text after the Ctrl-Z that ended it.
std::string ctrlZWarning(const std::string& file);

// The continuation file named by a file's first line (terminated): the text
// between its first "(" (not at the line's start) and the next ")". Empty
// when the line names none.
std::string continuationName(const char* firstLine);

// Reads the records of the KEL file and its chain, once per run, in file
// order. Owns the open KEL file and the continuation file being read (open
// only while it is read).
//
// Chain faults do not stop the run: they end the chain there and add one
// warning of the database to `warnings`:
//  - a continuation file that cannot be opened or read, or is not a regular
//    file (the name is database text: a device or a named pipe is never
//    read);
//  - a continuation name that cannot be resolved (a drive not mapped, a
//    name matching several files);
//  - a continuation file that is one of the work files (setWorkFiles): the
//    category passes rewrite them;
//  - a continuation file already read, the KEL file included: following it
//    would never end.
// A file whose last line has no line end warns too: that line is no record;
// so does one with text after the Ctrl-Z that ended it.
class KelReader {
 public:
  explicit KelReader(Warnings& warnings);
  KelReader(const KelReader&) = delete;
  KelReader& operator=(const KelReader&) = delete;

  // Opens the KEL file; reading starts at its first line. False with the
  // system's reason.
  bool open(const std::string& path, std::string* err);
  void close();

  // Files a continuation name must not be (hold_fil, new_fil). Given by path:
  // new_fil may not exist yet when the chain is read.
  void setWorkFiles(std::vector<std::string> paths);

  // How continuation names (as DOS wrote them) become host paths. Without
  // it names are taken as written.
  void setNames(const NameResolver* names) { names_ = names; }

  // The next record, or false at the end of the database (the KEL file and
  // the whole chain read, every continuation file closed again).
  bool nextRecord(FileRecord& record) {
    if (ended_) return false;
    LineView r = current_->readLineView(kKelLineLimit);
    // Any line but a file's first and its end is simply the next record.
    if (!r.reachedEnd && !firstLine_) {
      recordNumber_ = static_cast<int32_t>(static_cast<uint32_t>(recordNumber_) + 1u);
      record = FileRecord(r.text, r.length);
      return true;
    }
    return nextRecordFrom(r, record);
  }

  // Records given out so far; the last record's number.
  int32_t recordNumber() const { return recordNumber_; }
  // The file the last record came from, named as warnings name it, and the
  // record's number within that file.
  const std::string& currentName() const { return currentName_; }
  int32_t recordInFile() const {
    return static_cast<int32_t>(static_cast<uint32_t>(recordNumber_) -
                                static_cast<uint32_t>(fileStart_));
  }

  // The host path of every continuation name a first line gave and that
  // could be resolved, in chain order, whether or not that file could be
  // read: the files the board's database goes by.
  const std::vector<std::string>& continuationPaths() const { return continuationPaths_; }

  // When a read of the KEL file itself failed (the records then ended
  // early), the whole message: "cannot read: "NAME": reason"; else empty.
  const std::string& error() const { return error_; }

  // Every file read to its end, the KEL file first, named as the run names
  // it (a continuation file as its marker wrote it), with the host path it
  // was opened by and its records.
  struct FileRead {
    std::string name, path;
    int64_t records = 0;
  };
  const std::vector<FileRead>& filesRead() const { return filesRead_; }

 private:
  // nextRecord for a first line, the end of a file, and what follows it.
  bool nextRecordFrom(LineView r, FileRecord& record);
  bool openContinuation();
  // The host path of continuationName_, or false after a warning.
  bool resolveContinuation(std::string* path);
  void warn(std::string text) { warnings_.add(WarningKind::kDatabase, std::move(text)); }

  Warnings& warnings_;
  DosReader kel_;
  DosReader continuation_;
  DosReader* current_ = &kel_;
  std::string currentName_;       // the file being read, for warnings
  std::string currentPath_;       // and the host path it was opened by
  std::string continuationName_;  // named by the current file's first line
  std::vector<std::string> continuationPaths_;
  std::vector<std::string> workFiles_;
  const NameResolver* names_ = nullptr;
  std::vector<FileId> visited_;  // files read so far
  bool firstLine_ = true;
  bool ended_ = true;
  int32_t recordNumber_ = 0;
  int32_t fileStart_ = 0;  // the record number before the current file's first
  std::vector<FileRead> filesRead_;
  std::string error_;
  char line_[kKelLineLimit + 1] = {};  // the first line of the current file
};

}  // namespace kel
