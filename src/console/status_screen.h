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
  // After a status update: the Display decides whether it is time to draw.
  void update() {
    if (display_) display_->refresh(screen_, false);
  }

  screen::Screen& screen_;
  screen::Display* display_;
  int installWindow_ = -1;
};

}  // namespace kel
