// A run's warnings: each one's kind and its text, kept in the order the run
// tells them. Each part of the run adds its own, and counts and caps its
// own; --strict and --check read the kinds, never the texts.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kel {

// What a warning tells of, by the part of the run that gives it.
enum class WarningKind {
  kSettings,      // kel_lst.cfg: text after a Ctrl-Z, an upper-case compression letter
  kTerminal,      // the terminal cannot be used: the run goes on without its screen
  kBoardLock,     // the board directory could not be locked
  kOtherWriters,  // the board directory or kel_lst.cfg writable by other users
  kCategoryFile,  // Category File lines skipped, its last line, text after a Ctrl-Z
  kCut,           // a text the list cuts: a long BBS name, an ad's 81st column, a comma
  kDatabase,      // the KEL file's chain, its lines of no category or too short
  kBbsAd,         // the BBS ad left out of a document
  kSorter,        // a sorter that succeeded and said something
  kUndated,       // KEL lines without a readable date, left out of the new-files list
  kKeptText,      // the delete answer given, but no archiver selected
  kArchiver,      // the archiver succeeded and said something
  kPutBack,       // last night's document or archive could not be put back
  kDelete,        // the Directory Text File could not be deleted once compressed
  kJournal,       // a killed run's journal found, or what a commit left to remove
};

// Whether --strict fails a run on a warning of `kind`: every warning about
// the documents and their inputs does, none about the display (a run from
// an editor's shell with TERM=dumb makes the same documents). A new kind
// says so here (the compiler asks).
constexpr bool countsForStrict(WarningKind kind) {
  switch (kind) {
    case WarningKind::kTerminal:
      return false;
    case WarningKind::kSettings:
    case WarningKind::kBoardLock:
    case WarningKind::kOtherWriters:
    case WarningKind::kCategoryFile:
    case WarningKind::kCut:
    case WarningKind::kDatabase:
    case WarningKind::kBbsAd:
    case WarningKind::kSorter:
    case WarningKind::kUndated:
    case WarningKind::kKeptText:
    case WarningKind::kArchiver:
    case WarningKind::kPutBack:
    case WarningKind::kDelete:
    case WarningKind::kJournal:
      return true;
  }
  return true;
}

struct Warning {
  WarningKind kind;
  std::string text;  // "what: "file": reason", as printed after "warning: "
  friend bool operator==(const Warning&, const Warning&) = default;
};

// Warnings in the order they are added.
class Warnings {
 public:
  void add(WarningKind kind, std::string text) { list_.push_back({kind, std::move(text)}); }
  void add(const Warnings& more) {
    list_.insert(list_.end(), more.list_.begin(), more.list_.end());
  }
  void clear() { list_.clear(); }

  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  const Warning& operator[](size_t i) const { return list_[i]; }
  std::vector<Warning>::const_iterator begin() const { return list_.begin(); }
  std::vector<Warning>::const_iterator end() const { return list_.end(); }

  // How many are of `kind`; how many --strict fails a run on.
  size_t count(WarningKind kind) const {
    size_t n = 0;
    for (const Warning& w : list_) n += w.kind == kind ? 1 : 0;
    return n;
  }
  size_t countedForStrict() const {
    size_t n = 0;
    for (const Warning& w : list_) n += countsForStrict(w.kind) ? 1 : 0;
    return n;
  }

  // The texts alone, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    t.reserve(list_.size());
    for (const Warning& w : list_) t.push_back(w.text);
    return t;
  }

 private:
  std::vector<Warning> list_;
};

}  // namespace kel
