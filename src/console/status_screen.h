// The status screen: title rows, credit line, and the progress lines of the
// run, written into the screen model at the places of its layout table; the
// rest of the program names steps of the run, never rows. A Display, when
// there is one, is brought up to date at a bounded rate and at every wait.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "screen/display.h"
#include "screen/screen.h"

namespace kel {

class StatusScreen {
 public:
  // `display` may be null: a headless run updates the model only.
  StatusScreen(screen::Screen& screen, screen::Display* display);

  int open();   // set-up; returns the install window's id
  void resume();
  void beginRun();
  void beginCategory(std::string_view dirName, std::string_view description);
  // Called for every KEL line of every pass: the usual cases are inline
  // below, the rest in showRecordSlow and showCountsSlow.
  void showRecord(int32_t recordNumber) {
    screen::Screen& s = screen_;
    RecordLine& r = record_;
    // The next number without a carry, and nothing has changed the screen
    // (cells, cursor, selected window, colours) since this line was last
    // written: one cell changes.
    if (s.generation() == hotGeneration_ && int64_t{recordNumber} == int64_t{r.number} + 1 &&
        r.digits[r.lastDigit] != '9') {
      const char digit = ++r.digits[r.lastDigit];
      r.number = recordNumber;
      s.printCharAt(r.row, r.lastCol, r.attr, digit);
      hotGeneration_ = s.generation();  // r.rowVersion is only needed when not hot
      update();
      return;
    }
    showRecordSlow(recordNumber);
  }
  void showCategoryCounts(std::string_view files, std::string_view bytes) {
    screen::Screen& s = screen_;
    CountsLine& c = counts_;
    if (files.size() == c.filesLength && bytes.size() == c.bytesLength && c.valid &&
        c.rowVersion == s.rowVersion(kCounts.row) && c.attr == s.colours().normal &&
        sameText(files.data(), c.files, c.filesLength) &&
        sameText(bytes.data(), c.bytes, c.bytesLength)) {
      // The cells already hold this text; only the cursor is left to place
      // (one step of the generation), and the record line stays as it was.
      if (c.movedCursor) {
        hotGeneration_ += s.generation() == hotGeneration_;
        s.setCursorPosition(c.cursorRow, c.cursorCol);
      }
      update();
      return;
    }
    showCountsSlow(files, bytes);
  }
  void showSorting(std::string_view description);
  void endSorting();
  // Around the large sorter, which writes its progress below the totals.
  void beforeLargeSort();
  void afterLargeSort();
  void showTotals(std::string_view files, std::string_view bytes);
  void endCategory();
  // The cursor shown again, where the archiver's output belongs.
  void beforeArchiver();
  // The end of every run, completed or not: the screen blank, the cursor shown.
  void finish();

  int installWindow() const { return installWindow_; }
  screen::Screen& screen() { return screen_; }
  screen::Display* display() { return display_; }

  // The terminal shows the model now (before the program may wait: opening
  // a file, reading a key, the end of the run).
  void sync();
  // Around an external program (the sorters, the archiver).
  void beforeExternalProgram();
  void afterExternalProgram();

 private:
  // The layout: every place and colour of the status screen.
  struct Place {
    int row, col;
  };
  static constexpr Place kTitle{1, 29};             // bright
  static constexpr Place kVersion{2, 34};           // bright
  static constexpr Place kCredit{24, 14};           // in kCreditAttr
  static constexpr Place kReadingDirectory{4, 5};
  static constexpr Place kRecord{5, 5};             // in the selected window
  static constexpr int kRecordBlanks = 38;          // cleared at the end of a category
  static constexpr Place kCategory{6, 5};
  static constexpr int kCategoryBlanks = 44;        // cleared before the next category
  static constexpr Place kCounts{7, 5};
  static constexpr Place kSorting{13, 5};
  static constexpr Place kTotals{15, 5};
  static constexpr int kArchiverRow = 18;
  static constexpr int kLargeSortTop = 19, kLargeSortBottom = 23;
  static constexpr int kInstallTop = 7, kInstallLeft = 11, kInstallBottom = 20,
                       kInstallRight = 68;
  // Normal, reverse, bright, border.
  static constexpr uint8_t kColours[4] = {0x1F, 0x13, 0x1E, 0x1F};
  static constexpr uint8_t kInstallColours[4] = {0x4E, 0x74, 0x4F, 0x4E};
  static constexpr uint8_t kCreditAttr = 0x13;  // cyan on blue, whatever the colour set
  static constexpr uint16_t kOptionWord = 17;   // windows save what they cover

  void placeCursor(int row, int col);
  void clearRows(int top, int bottom);
  void restoreCursor();
  // The other paths of showRecord and showCategoryCounts.
  [[gnu::noinline]] void showRecordSlow(int32_t recordNumber);
  [[gnu::noinline]] void showCountsSlow(std::string_view files, std::string_view bytes);
  void showWholeRecord(int32_t recordNumber);
  void showWholeCounts(std::string_view files, std::string_view bytes);

  // Count texts are a few characters long and compared twice per KEL line:
  // two overlapping word loads instead of a call of memcmp or a byte loop.
  static bool sameText(const char* p, const char* b, size_t length) {
    if (length < 2) return length == 0 || p[0] == b[0];
    if (length < 4) {
      uint16_t x0, y0, x1, y1;
      std::memcpy(&x0, p, 2);
      std::memcpy(&y0, b, 2);
      std::memcpy(&x1, p + length - 2, 2);
      std::memcpy(&y1, b + length - 2, 2);
      return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (length < 8) {
      uint32_t x0, y0, x1, y1;
      std::memcpy(&x0, p, 4);
      std::memcpy(&y0, b, 4);
      std::memcpy(&x1, p + length - 4, 4);
      std::memcpy(&y1, b + length - 4, 4);
      return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    if (length <= 16) {
      uint64_t x0, y0, x1, y1;
      std::memcpy(&x0, p, 8);
      std::memcpy(&y0, b, 8);
      std::memcpy(&x1, p + length - 8, 8);
      std::memcpy(&y1, b + length - 8, 8);
      return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (size_t i = 0; i < length; ++i)
      if (p[i] != b[i]) return false;
    return true;
  }

  // After a status update: the Display decides whether it is time to draw.
  // The display is offered the model every few updates only: it bounds its
  // own rate, and a call per update would cost more than the update.
  void update() {
    if (display_ && --untilRefresh_ == 0) {
      untilRefresh_ = kUpdatesPerRefresh;
      display_->refresh(screen_, false);
    }
  }
  static constexpr int kUpdatesPerRefresh = 64;
  int untilRefresh_ = 1;

  // The record and count lines are rewritten for every KEL line of every
  // category. What was last written is kept, and as long as nothing else
  // has written into the row since, only the cells that change are written
  // again: the model ends exactly as after the full text.
  struct RecordLine {
    bool valid = false;  // and digits may be rewritten alone
    uint32_t rowVersion = 0;  // as of the last write outside the inline path
    uint8_t attr = 0;
    int window = 0;
    int row = 0, digitsCol = 0;  // on the screen
    int32_t number = 0;
    char digits[12] = {};
    int length = 0;
    int lastDigit = 0, lastCol = 0;  // the last digit's index, its column
  };
  struct CountsLine {
    bool valid = false;
    uint32_t rowVersion = 0;
    uint8_t attr = 0;
    char files[screen::kCols] = {}, bytes[screen::kCols] = {};
    size_t filesLength = 0, bytesLength = 0;
    bool movedCursor = false;  // the full text moved the cursor, to:
    int cursorRow = 0, cursorCol = 0;
  };

  screen::Screen& screen_;
  screen::Display* display_;
  int installWindow_ = -1;
  RecordLine record_;
  CountsLine counts_;
  // The screen's generation right after a showRecord or showCategoryCounts
  // that left the record line valid, non-negative and as last written; any
  // other change of the screen moves the generation on.
  static constexpr uint64_t kNotHot = ~uint64_t{0};
  uint64_t hotGeneration_ = kNotHot;
};

}  // namespace kel
