// The records of every category, from one read of the database: each record
// goes, as its hold_fil line, to every category that has its area code, and
// stays put aside until that category's pass writes its hold_fil.
//
// Memory does not grow with the database: lines are held in memory up to a
// fixed number, then written out grouped by area code to a scratch file.
// Each such spill is read back through a window ahead in it, so that
// categories asked for in turn read every spill once, in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "documents/count_format.h"
#include "input/kel_file.h"
#include "platform/dos_text.h"
#include "platform/file_ops.h"

namespace kel {

class CategoryRecords {
 public:
  // A hold_fil line: "%-80.80s" of the listing text, then CR LF.
  static constexpr size_t kLineSize = 82;
  // About 8 MB of lines in memory.
  static constexpr size_t kHeldLines = 100000;
  // Area codes of no category named in the warning, with their counts.
  static constexpr size_t kNamedOrphanCodes = 5;
  // Memory for reading lines back from the scratch file, shared out over
  // its spills: a window ahead in each.
  static constexpr size_t kReadAheadBytes = size_t{2} << 20;

  explicit CategoryRecords(size_t heldLines = kHeldLines, size_t readAheadBytes = kReadAheadBytes);
  CategoryRecords(const CategoryRecords&) = delete;
  CategoryRecords& operator=(const CategoryRecords&) = delete;

  // A category, by its area code (as parsed: three bytes, or fewer, which
  // match no record); returns its number. Categories with the same code get
  // the same records. All categories come before read().
  size_t addCategory(std::string_view areaCode);

  // Reads every record the reader gives; `progress`, when given, is told
  // the record number every kProgressRecords records. False with the whole
  // message in *err when the KEL file cannot be read (kel.error()) or
  // putting lines aside fails, or "interrupted" when a termination signal
  // came.
  bool read(KelReader& kel, const std::function<void(int32_t records)>& progress,
            std::string* err);
  static constexpr int32_t kProgressRecords = 65536;

  // Makes read() count the records and keep none, so that it writes no
  // scratch file however large the database (--check). It then also keeps
  // every area code of no category, and counts each category's records
  // without a readable date (those a new-files list leaves out).
  void countOnly() { countOnly_ = true; }

  // Records read in all, numbered as the reader numbers them.
  int32_t records() const { return records_; }
  // The category's files and bytes.
  const Tally& tally(size_t category) const { return slotOf(category).tally; }
  // True when a record of the category has a negative size: its byte count
  // then went down along the way.
  bool hasNegativeSize(size_t category) const { return slotOf(category).negative; }
  // With countOnly(): the category's records without a readable date.
  int64_t undated(size_t category) const { return slotOf(category).undated; }

  // Writes the category's lines to `hold` in database order; `eachLine`,
  // when given, is called after each line. False with *err when the lines
  // put aside cannot be read back.
  bool writeLines(size_t category, DosWriter& hold,
                  const std::function<void(std::string_view line)>& eachLine, std::string* err);

  // KEL lines that carry an area code no category has (three blanks are
  // no code).
  int64_t orphanLines() const { return orphanLines_; }
  // KEL records too short to hold an area code, though not blank: a code
  // of two characters, a line cut short, the rest of a line read in pieces.
  // No category ever has them. The first one's file and record in it.
  int64_t shortLines() const { return shortLines_; }
  const std::string& firstShortFile() const { return firstShortFile_; }
  int32_t firstShortRecord() const { return firstShortRecord_; }
  // The first few such codes with their counts, control bytes shown as
  // \xHH: "ZZZ (3), AB\x01 (1) and 2 more codes".
  std::string orphanCodes() const;
  // With countOnly(): every such code (control bytes shown as \xHH) with its
  // count, in order of coming.
  std::vector<std::pair<std::string, int64_t>> everyOrphanCode() const;

 private:
  struct Extent {
    uint64_t offset;
    uint64_t length;
  };
  struct Slot {
    uint32_t key = 0;
    Tally tally;
    bool negative = false;
    int64_t undated = 0;          // counted by countOnly() alone
    std::vector<Extent> spilled;  // in database order, before the held lines
    uint32_t heldBegin = 0, heldEnd = 0;  // into order_, once the read is done
  };
  // The part of one spill last read back, whole lines: categories come
  // mostly in slot order, as their extents lie in each spill.
  struct Window {
    char* bytes = nullptr;
    uint64_t offset = 0;
    size_t length = 0;
  };
  struct OrphanCode {
    uint32_t key;
    int64_t count;
  };

  static constexpr int32_t kNoSlot = -1;
  static constexpr uint32_t kBlankCode = 0x202020;
  static uint32_t keyOf(const char* code) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 16;
  }
  int32_t find(uint32_t key) const;
  // A code's first place in the table: the high bits of a multiplicative
  // hash, as codes often differ in one byte.
  uint32_t home(uint32_t key) const { return (key * 2654435761u) >> tableShift_; }
  void rebuildTable();
  const Slot& slotOf(size_t category) const;
  void countOrphan(uint32_t key);
  static std::string codeText(uint32_t key);
  static void count(Slot& slot, int32_t size) {
    slot.tally.bytes += size;
    ++slot.tally.files;
    slot.negative |= size < 0;
  }
  // Groups the held lines by slot: order_ and each slot's held range.
  void groupHeld();
  // Writes the held lines out, grouped by slot, and empties memory.
  bool spill(std::string* err);
  // Gives each spill its window, once.
  void setUpWindows();

  size_t heldLimit_;
  bool countOnly_ = false;
  std::vector<Slot> slots_;
  std::vector<int32_t> categories_;  // category -> slot, or kNoSlot
  std::vector<int32_t> table_;       // open addressing: slot + 1, 0 empty
  uint32_t tableMask_ = 0;
  uint32_t tableShift_ = 32;
  std::unique_ptr<char[]> held_;        // heldLimit_ lines, in database order
  std::unique_ptr<uint32_t[]> heldSlot_;  // the slot of each held line
  std::vector<uint32_t> order_;      // held lines grouped by slot
  size_t heldCount_ = 0;
  ScratchFile scratch_;
  std::vector<uint64_t> spillStart_;  // where each spill begins in the scratch file
  size_t readAheadBytes_;
  std::vector<Window> windows_;       // one per spill, once lines are read back
  size_t windowSize_ = 0;
  std::unique_ptr<char[]> windowBytes_;
  int32_t records_ = 0;
  int64_t orphanLines_ = 0;
  int64_t shortLines_ = 0;
  std::string firstShortFile_;
  int32_t firstShortRecord_ = 0;
  std::vector<OrphanCode> orphanCodes_;  // the first few, in order of coming
  size_t moreOrphanCodes_ = 0;
  std::vector<uint64_t> orphanSeen_;  // one bit per code, once the few are named
  std::vector<OrphanCode> everyOrphan_;  // countOnly() alone
  std::unordered_map<uint32_t, size_t> everyOrphanAt_;
};

}  // namespace kel
