/*
 * Routes each record of one database read to the slot of its area code, and later gives each
 * category its lines in the order they were read. addCategory() maps categories to slots through a
 * hash table. read() fills a block of fixed-length lines in memory; when one more line finds it
 * full, spill() appends the block to the scratch file, grouped by slot, and each slot remembers
 * where its lines went. writeLines() gives those extents first, then the lines still held. The
 * calls must keep that order: categories, read(), writing.
 */
#include "listing/category_records.h"

#include <algorithm>
#include <cstring>

#include "listing/new_files_list.h"
#include "platform/signals.h"
#include "text/message_text.h"

namespace kel {

namespace {

// The most read back from the scratch file at a time, in lines: more buys
// nothing once the file is in the page cache.
constexpr size_t kReadBackLines = 3200;

// Whether a line holds anything but blanks and its line end: an empty line
// lists no file, so leaving it out is no loss.
bool holdsText(std::string_view line) {
  for (char c : line) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
  }
  return false;
}

}  // namespace

CategoryRecords::CategoryRecords(size_t heldLines, size_t readAheadBytes)
    : heldLimit_(heldLines > 0 ? heldLines : 1), readAheadBytes_(readAheadBytes) {
  rebuildTable();
}

// Probes cell by cell from the key's home place, wrapping at the end, until the key or a free cell
// turns up. An unknown key ends the search too, because the table is always more than half empty.
int32_t CategoryRecords::find(uint32_t key) const {
  uint32_t h = home(key);
  for (;; h = (h + 1) & tableMask_) {
    int32_t at = table_[h];
    if (at == 0) return kNoSlot;
    if (slots_[static_cast<size_t>(at - 1)].key == key) return at - 1;
  }
}

void CategoryRecords::rebuildTable() {
  // A power of two, so that the mask can wrap a probe, with room for twice the slots and two more:
  // 7 slots fit in 16 cells, 8 need 18 and get 32.
  size_t size = 16;
  while (size < 2 * slots_.size() + 2) size *= 2;
  table_.assign(size, 0);
  tableMask_ = static_cast<uint32_t>(size - 1);
  // Leaves as many high bits as the mask has: 16 cells give mask 15, four bits and shift 28, so
  // home() yields 0 to 15.
  tableShift_ = 32 - static_cast<uint32_t>(__builtin_popcount(tableMask_));
  for (size_t s = 0; s < slots_.size(); ++s) {
    uint32_t h = home(slots_[s].key);
    while (table_[h] != 0) h = (h + 1) & tableMask_;
    table_[h] = static_cast<int32_t>(s + 1);
  }
}

size_t CategoryRecords::addCategory(std::string_view areaCode) {
  int32_t slot = kNoSlot;
  // A record's code is three bytes before its line end: a shorter code, or
  // one that ends in the line end, matches none.
  if (areaCode.size() == 3 && areaCode[2] != '\n') {
    uint32_t key = keyOf(areaCode.data());
    slot = find(key);
    if (slot == kNoSlot) {
      slot = static_cast<int32_t>(slots_.size());
      slots_.emplace_back();
      slots_.back().key = key;
      if (2 * slots_.size() + 2 > table_.size()) {
        rebuildTable();
      } else {
        uint32_t h = home(key);
        while (table_[h] != 0) h = (h + 1) & tableMask_;
        table_[h] = slot + 1;
      }
    }
  }
  // Every call takes a number, even for a code already known or one that matches nothing, so the
  // numbers follow the order of the calls.
  categories_.push_back(slot);
  return categories_.size() - 1;
}

// A category without a slot, or a number out of range, gets one shared empty slot: its counts are
// zero, and writeLines() writes nothing and succeeds.
const CategoryRecords::Slot& CategoryRecords::slotOf(size_t category) const {
  static const Slot kEmpty;
  int32_t slot = category < categories_.size() ? categories_[category] : kNoSlot;
  return slot == kNoSlot ? kEmpty : slots_[static_cast<size_t>(slot)];
}

bool CategoryRecords::read(KelReader& kel,
                           const std::function<void(int32_t records)>& progress,
                           std::string* err) {
  FileRecord record;
  while (kel.nextRecord(record)) {
    if (pendingTermination() != 0) {  // a large database takes a while
      *err = "interrupted";
      return false;
    }
    if (progress && kel.recordNumber() % kProgressRecords == 0) progress(kel.recordNumber());
    if (!record.hasAreaCode()) {
      // Too short to belong anywhere: told, unless it holds nothing at all.
      if (holdsText(record.line()) && shortLines_++ == 0) {
        firstShortFile_ = kel.currentName();
        firstShortRecord_ = kel.recordInFile();
      }
      continue;
    }
    const uint32_t key = keyOf(record.areaCode().data());
    const int32_t found = find(key);
    if (found == kNoSlot) {
      // Three blanks are an entry left out of every category on purpose.
      if (key != kBlankCode) countOrphan(key);
      continue;
    }
    if (countOnly_) {
      Slot& slot = slots_[static_cast<size_t>(found)];
      count(slot, record.size());
      if (!fileLineDate(record.listingText())) ++slot.undated;
      continue;
    }
    // Room is made only when one more line needs it, so a database with exactly heldLimit_
    // matching lines creates no scratch file.
    if (heldCount_ == heldLimit_ && !spill(err)) return false;
    if (!held_) {
      held_.reset(new char[heldLimit_ * kLineSize]);
      heldSlot_.reset(new uint32_t[heldLimit_]);
    }
    char* out = held_.get() + heldCount_ * kLineSize;
    std::string_view listing = record.listingText();
    // Cut at 80 bytes or filled up with blanks, so that line i always starts at i * 82: a text of
    // 30 bytes gets 50 blanks.
    size_t n = std::min<size_t>(listing.size(), 80);
    std::memcpy(out, listing.data(), n);
    std::memset(out + n, ' ', 80 - n);
    out[80] = '\r';
    out[81] = '\n';
    heldSlot_[heldCount_++] = static_cast<uint32_t>(found);
    count(slots_[static_cast<size_t>(found)], record.size());
  }
  records_ = kel.recordNumber();
  // Groups the lines that came after the last spill; writeLines() finds them only through the
  // ranges set here.
  groupHeld();
  if (!kel.error().empty()) {
    *err = kel.error();
    return false;
  }
  return true;
}

// Counts each of the first few codes, but of the rest only how many different ones there are, so
// memory stays bounded whatever codes come. Only countOnly() keeps them all.
void CategoryRecords::countOrphan(uint32_t key) {
  ++orphanLines_;
  if (countOnly_) {
    auto [at, added] = everyOrphanAt_.emplace(key, everyOrphan_.size());
    if (added) everyOrphan_.push_back({key, 0});
    ++everyOrphan_[at->second].count;
  }
  for (OrphanCode& c : orphanCodes_) {
    if (c.key == key) {
      ++c.count;
      return;
    }
  }
  if (orphanCodes_.size() < kNamedOrphanCodes) {
    orphanCodes_.push_back({key, 1});
    return;
  }
  // The others are only counted: one bit for every possible code.
  if (orphanSeen_.empty()) orphanSeen_.assign((size_t{1} << 24) / 64, 0);
  // A key has 24 bits: the upper 18 choose the word, the lower 6 the bit, so key 130 is bit 2 of
  // word 2. The whole map takes 2 MB.
  uint64_t& word = orphanSeen_[key >> 6];
  const uint64_t bit = uint64_t{1} << (key & 63);
  if ((word & bit) == 0) {
    word |= bit;
    ++moreOrphanCodes_;
  }
}

// Undoes keyOf(), which puts the first byte lowest: 0x434241 gives "ABC".
std::string CategoryRecords::codeText(uint32_t key) {
  const char code[3] = {static_cast<char>(key), static_cast<char>(key >> 8),
                        static_cast<char>(key >> 16)};
  return escapeControls(std::string_view(code, 3));
}

std::vector<std::pair<std::string, int64_t>> CategoryRecords::everyOrphanCode() const {
  std::vector<std::pair<std::string, int64_t>> codes;
  for (const OrphanCode& c : everyOrphan_) codes.emplace_back(codeText(c.key), c.count);
  return codes;
}

std::string CategoryRecords::orphanCodes() const {
  std::string text;
  for (const OrphanCode& c : orphanCodes_) {
    if (!text.empty()) text += ", ";
    text += codeText(c.key);
    text += " (" + std::to_string(c.count) + ")";
  }
  if (moreOrphanCodes_ > 0) {
    text += " and " + std::to_string(moreOrphanCodes_) +
            (moreOrphanCodes_ == 1 ? " more code" : " more codes");
  }
  return text;
}

// A counting sort. Held lines of slots 1, 0, 1 give start 0, 1, 3 and order_ 1, 0, 2; since lines
// are placed in rising order, each slot keeps database order.
void CategoryRecords::groupHeld() {
  std::vector<uint32_t> start(slots_.size() + 1, 0);
  for (size_t i = 0; i < heldCount_; ++i) ++start[heldSlot_[i] + 1];
  for (size_t s = 0; s < slots_.size(); ++s) start[s + 1] += start[s];
  order_.resize(heldCount_);
  // A copy to advance while placing, as start is still needed for the ranges.
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (size_t i = 0; i < heldCount_; ++i) order_[next[heldSlot_[i]]++] = static_cast<uint32_t>(i);
  for (size_t s = 0; s < slots_.size(); ++s) {
    slots_[s].heldBegin = start[s];
    slots_[s].heldEnd = start[s + 1];
  }
}

bool CategoryRecords::spill(std::string* err) {
  std::string reason;
  if (!scratch_.isOpen() && !scratch_.create(&reason)) {
    *err = "cannot create a scratch file in the current directory: " + reason;
    return false;
  }
  groupHeld();
  std::vector<std::string_view> pieces;
  uint64_t offset = scratch_.size();
  spillStart_.push_back(offset);
  for (Slot& slot : slots_) {
    if (slot.heldBegin == slot.heldEnd) continue;
    const uint64_t length = uint64_t{slot.heldEnd - slot.heldBegin} * kLineSize;
    // Lines of one category mostly stand together: one piece for each run.
    for (uint32_t i = slot.heldBegin; i < slot.heldEnd;) {
      uint32_t j = i + 1;
      while (j < slot.heldEnd && order_[j] == order_[j - 1] + 1) ++j;
      // The pieces point into held_, so its lines must stay untouched until append() has returned.
      pieces.emplace_back(held_.get() + size_t{order_[i]} * kLineSize, size_t{j - i} * kLineSize);
      i = j;
    }
    slot.spilled.push_back({offset, length});
    offset += length;
    slot.heldBegin = slot.heldEnd = 0;
  }
  if (!scratch_.append(pieces.data(), pieces.size(), &reason)) {
    *err = "cannot write a scratch file in the current directory: " + reason;
    return false;
  }
  heldCount_ = 0;
  return true;
}

void CategoryRecords::setUpWindows() {
  // The budget shared out, whole lines, at least one: the windows take no
  // more however many spills a large database makes (but a line each).
  const size_t spills = spillStart_.size();
  // At 2 MB the budget is 25575 lines: ten spills get 2557 each, a single one the cap of 3200.
  // There must be at least one spill, or this divides by zero; writeLines() calls only for a slot
  // that has an extent.
  const size_t lines = std::clamp<size_t>(readAheadBytes_ / kLineSize / spills, 1, kReadBackLines);
  windowSize_ = lines * kLineSize;
  windowBytes_.reset(new char[spills * windowSize_]);
  windows_.assign(spills, Window{});
  for (size_t k = 0; k < spills; ++k) windows_[k].bytes = windowBytes_.get() + k * windowSize_;
}

// Uses nothing up, so categories that share a slot each get the same lines.
bool CategoryRecords::writeLines(size_t category, DosWriter& hold,
                                 const std::function<void(std::string_view line)>& eachLine,
                                 std::string* err) {
  const Slot& slot = slotOf(category);
  auto put = [&](const char* bytes, size_t length) {
    hold.writeBytes(std::string_view(bytes, length));
    if (eachLine) {
      for (size_t at = 0; at < length; at += kLineSize) eachLine({bytes + at, kLineSize});
    }
  };
  if (!slot.spilled.empty() && windows_.size() != spillStart_.size()) setUpWindows();
  for (const Extent& e : slot.spilled) {
    // In slot order the next extent of a spill mostly follows the last one
    // read back from it, within the window read then; in any other order
    // a window is read afresh.
    const auto after = std::upper_bound(spillStart_.begin(), spillStart_.end(), e.offset);
    // The last spill that starts at or before the extent: with starts 0 and 8200000, offset
    // 8200000 gives k = 1.
    const size_t k = static_cast<size_t>(after - spillStart_.begin()) - 1;
    const uint64_t spillEnd = k + 1 < spillStart_.size() ? spillStart_[k + 1] : scratch_.size();
    Window& w = windows_[k];
    for (uint64_t at = e.offset, end = e.offset + e.length; at < end;) {
      if (at < w.offset || at >= w.offset + w.length) {
        // Emptied first, so that after a failed read the old offset does not vouch for bytes that
        // may be overwritten.
        w.length = 0;
        // Reads up to the spill's end, not the extent's, so that the lines of the next slots come
        // along. Both limits are whole lines, so eachLine never gets a split one.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(spillEnd - at, windowSize_));
        std::string reason;
        if (!scratch_.readAt(at, w.bytes, n, &reason)) {
          *err = "cannot read back the scratch file in the current directory: " + reason;
          return false;
        }
        w.offset = at;
        w.length = n;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(end, w.offset + w.length) - at);
      put(w.bytes + (at - w.offset), n);
      at += n;
    }
  }
  // The held lines were read after every spill, so they come last.
  for (uint32_t i = slot.heldBegin; i < slot.heldEnd;) {
    uint32_t j = i + 1;
    while (j < slot.heldEnd && order_[j] == order_[j - 1] + 1) ++j;
    put(held_.get() + size_t{order_[i]} * kLineSize, size_t{j - i} * kLineSize);
    i = j;
  }
  return true;
}

}  // namespace kel
