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
  // True when the record carries exactly `code` (three bytes, case-sensitive).
  bool areaCodeEquals(std::string_view code) const {
    // Offset 79 holds the code's last byte: when that matches and is not a
    // line end, the line end does not stand there. Most lines differ early.
    return code.size() == 3 && length_ >= 80 && text_[77] == code[0] && text_[78] == code[1] &&
           text_[79] == code[2] && code[2] != '\n';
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

// The continuation file named by a file's first line (terminated): the text
// between its first "(" (not at the line's start) and the next ")". Empty
// when the line names none.
std::string continuationName(const char* firstLine);

// Reads the records of the KEL file and its chain, from the start in every
// category's pass. Owns the open KEL file (open for the whole run) and the
// continuation file being read (open only while it is read).
//
// Chain faults do not stop the run: they end the chain there and add one
// line to `warnings`, each distinct warning once per run (the same chain is
// walked again in every pass):
//  - a continuation file that cannot be opened, or is not a regular file
//    (the name is database text: a device or a named pipe is never read);
//  - a continuation name that cannot be resolved (a drive not mapped, a
//    name matching several files);
//  - a continuation file that is one of the work files (setWorkFiles): the
//    category pass rewrites them, so reading one would mix categories;
//  - a continuation file already read in this pass, the KEL file included:
//    following it would never end.
class KelReader {
 public:
  explicit KelReader(std::vector<std::string>& warnings);
  KelReader(const KelReader&) = delete;
  KelReader& operator=(const KelReader&) = delete;

  // Opens the KEL file. False with the system's reason.
  bool open(const std::string& path, std::string* err);
  void close();

  // Files a continuation name must not be (hold_fil, new_fil). Given by path,
  // since the sorter makes new_fil anew in every pass: their identities are
  // taken when a continuation file comes up.
  void setWorkFiles(std::vector<std::string> paths);

  // How continuation names (as DOS wrote them) become host paths; each name
  // is resolved once per run. Without it names are taken as written.
  void setNames(const NameResolver* names) { names_ = names; }

  // Rewinds the KEL file; the record number goes back to 0. False with the
  // system's reason when the file cannot be repositioned.
  bool startRecordPass(std::string* err);

  // The next record of the pass, or false at its end (the KEL file and the
  // whole chain read; every continuation file closed again).
  bool nextRecord(FileRecord& record) {
    if (passEnded_) return false;
    LineView r = current_->readLineView(kKelLineLimit);
    // Any line but a file's first and its end is simply the next record.
    if (!r.reachedEnd && !firstLine_) {
      recordNumber_ = static_cast<int32_t>(static_cast<uint32_t>(recordNumber_) + 1u);
      record = FileRecord(r.text, r.length);
      return true;
    }
    return nextRecordFrom(r, record);
  }

  // Passes over records that do not carry `code`, at most `max`, as if each
  // had been given out by nextRecord, and returns how many. Only standard
  // lines past a file's first are passed over; it stops before any other.
  size_t skipRecordsWithout(std::string_view code, size_t max) {
    if (passEnded_ || firstLine_) return 0;
    const char c0 = code.size() == 3 ? code[0] : '\0';
    const char c1 = code.size() == 3 ? code[1] : '\0';
    const char c2 = code.size() == 3 ? code[2] : '\n';  // no standard line has it
    size_t n = current_->skipStandardLines(
        max, [=](const char* p) { return p[77] != c0 || p[78] != c1 || p[79] != c2; });
    recordNumber_ = static_cast<int32_t>(static_cast<uint32_t>(recordNumber_) +
                                         static_cast<uint32_t>(n));
    return n;
  }

  // Records given out in this pass; the last record's number.
  int32_t recordNumber() const { return recordNumber_; }

  // The system's reason when a read of the KEL file itself failed (the pass
  // then ended early), or empty. Cleared by startRecordPass.
  const std::string& error() const { return error_; }

 private:
  // nextRecord for a first line, the end of a file, and what follows it.
  bool nextRecordFrom(LineView r, FileRecord& record);
  bool openContinuation();
  // The host path of continuationName_, or false after a warning.
  bool resolveContinuation(std::string* path);
  void warnOnce(std::string message);

  std::vector<std::string>& warnings_;
  DosReader kel_;
  DosReader continuation_;
  DosReader* current_ = &kel_;
  std::string kelPath_;
  std::optional<FileId> kelId_;
  std::string currentName_;     // the file being read, for warnings
  std::string continuationName_;  // named by the current file's first line
  std::vector<std::string> workFiles_;
  const NameResolver* names_ = nullptr;
  // Names resolved in an earlier pass: the chain is walked once per category.
  std::vector<std::pair<std::string, ResolvedName>> resolved_;
  std::vector<FileId> visited_;  // files read in this pass
  std::vector<std::string> warned_;
  bool cycleWarned_ = false;
  bool firstLine_ = true;
  bool passEnded_ = true;
  int32_t recordNumber_ = 0;
  std::string error_;
  char line_[kKelLineLimit + 1] = {};  // the first line of the current file
};

}  // namespace kel
