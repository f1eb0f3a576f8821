// The status screen: title rows, credit line, and the progress lines of the
// run, written into the screen model at fixed rows. A Display, when there is
// one, is brought up to date at a bounded rate and at every wait.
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
  void showRecord(int32_t recordNumber);
  void showCategoryCounts(std::string_view files, std::string_view bytes);
  void showSorting(std::string_view description);
  void endSorting();
  void showTotals(std::string_view files, std::string_view bytes);
  void endCategory();
  void placeCursor(int row, int col);
  void clearRows(int top, int bottom);
  void restoreCursor();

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
  // The slow paths of showRecord and showCategoryCounts: the whole text.
  [[gnu::noinline]] void showWholeRecord(int32_t recordNumber);
  [[gnu::noinline]] void showWholeCounts(std::string_view files, std::string_view bytes);

  // After a status update: the Display decides whether it is time to draw.
  void update() {
    if (display_) display_->refresh(screen_, false);
  }

  // The record and count lines are rewritten for every KEL line of every
  // category. What was last written is kept, and as long as nothing else
  // has written into the row since, only the cells that change are written
  // again: the model ends exactly as after the full text.
  struct RecordLine {
    bool valid = false;  // and digits may be rewritten alone
    uint32_t rowVersion = 0;
    uint8_t attr = 0;
    int window = 0;
    int row = 0, digitsCol = 0;  // on the screen
    int32_t number = 0;
    char digits[12] = {};
    int length = 0;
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
};

}  // namespace kel
