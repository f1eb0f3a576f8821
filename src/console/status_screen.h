// The status screen: title rows, credit line, and the progress lines of the
// run, written into the screen model at the places of its layout table; the
// rest of the program names steps of the run, never rows. A Display, when
// there is one, is brought up to date at a bounded rate and at every wait.
#pragma once

#include <cstdint>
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
  // Row 5: "Reading record N"; row 7: the category's running counts.
  void showRecord(int32_t recordNumber);
  void showCategoryCounts(std::string_view files, std::string_view bytes);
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
  // Cleared to column 79 before the next category: a shorter text must not
  // leave the end of a longer one standing after it.
  static constexpr int kCategoryBlanks = 75;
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
  // After a status update: the Display decides whether it is time to draw.
  void update() {
    if (display_) display_->refresh(screen_, false);
  }

  screen::Screen& screen_;
  screen::Display* display_;
  int installWindow_ = -1;
};

}  // namespace kel
