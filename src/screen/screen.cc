/*
 * Holds the screen as an array of cells, each a character with its attribute, together with a list
 * of windows and a cursor. A window's id is its index in the list, and the selected window
 * supplies the origin and right edge for printing. Text goes through one row writer that clips it
 * and moves the cursor. Changes to cells, cursor shape or current colours raise a generation
 * counter. Coordinates are inclusive, so loops run up to and including bottom and right.
 */
#include "screen/screen.h"

#include <algorithm>

namespace kel::screen {

// Window 0 covers the whole screen and counts as shown from the start, so its cells can be saved
// when it is first left.
Screen::Screen() {
  Window full{0, 0, kRows - 1, kCols - 1, 0, ColourSet{}, {}, true};
  windows_.push_back(full);
}

// Takes over the option word and colours in force now. Nothing is drawn or selected, and the
// window has no cells to save until it is first selected.
int Screen::createWindow(int top, int left, int bottom, int right) {
  windows_.push_back(Window{top, left, bottom, right, option_, colours(), {}, false});
  return static_cast<int>(windows_.size()) - 1;
}

void Screen::setColourSet(int id, uint8_t normal, uint8_t reverse, uint8_t bright,
                          uint8_t border) {
  if (id < 0 || id >= static_cast<int>(windows_.size())) return;
  ColourSet& c = windows_[id].colours;
  // Zero means leave this colour as it is, so attribute 0 cannot be set here.
  if (normal != 0) c.normal = normal;
  if (reverse != 0) c.reverse = reverse;
  if (bright != 0) c.bright = bright;
  if (border != 0) c.border = border;
  if (id == selected_) ++generation_;  // the current colours changed
}

uint16_t Screen::setOptionWord(uint16_t word) {
  uint16_t previous = option_;
  option_ = word;
  return previous;
}

void Screen::selectWindow(int id) {
  if (id < 0 || id >= static_cast<int>(windows_.size())) return;
  // The screen's present option word decides, not the one the window got when it was created.
  if (option_ & kOptionSaveRestore) {
    // The cells of the window being left are saved before the other's are written, because the two
    // may overlap. Selecting the current window again therefore saves its cells and writes the
    // same ones back.
    Window& leaving = windows_[selected_];
    if (leaving.shown) {
      leaving.saved.clear();
      for (int r = std::max(leaving.top, 0); r <= std::min(leaving.bottom, kRows - 1); ++r)
        for (int c = std::max(leaving.left, 0); c <= std::min(leaving.right, kCols - 1); ++c)
          leaving.saved.push_back(cells_[r * kCols + c]);
    }
    const Window& entering = windows_[id];
    if (!entering.saved.empty()) {
      // Saving and restoring clip to the screen in the same way and order, so one running index
      // matches the cells.
      size_t i = 0;
      for (int r = std::max(entering.top, 0); r <= std::min(entering.bottom, kRows - 1); ++r) {
        for (int c = std::max(entering.left, 0); c <= std::min(entering.right, kCols - 1); ++c)
          cells_[r * kCols + c] = entering.saved[i++];
      }
      ++generation_;
    }
  }
  selected_ = id;
  windows_[id].shown = true;
  ++generation_;  // the current window and colours changed
}

void Screen::clearRegion(int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  if (top > bottom || left > right) return;
  Cell blank{' ', colours().normal};
  for (int r = top; r <= bottom; ++r) {
    std::fill(cells_ + r * kCols + left, cells_ + r * kCols + right + 1, blank);
  }
  ++generation_;
}

// Writes `text` on `row` from `col` on, dropping what falls past
// `lastAllowed`, then tracks the cursor.
void Screen::writeRow(int row, int col, int lastAllowed, uint8_t attr, std::string_view text) {
  if (row < 0 || row >= kRows || text.empty()) return;
  lastAllowed = std::min(lastAllowed, kCols - 1);
  Cell* line = cells_ + row * kCols;
  int last = col + static_cast<int>(text.size()) - 1;  // before any cut
  int begin = std::max(col, 0);
  int end = std::min(last, lastAllowed);
  // Text that starts left of the screen loses its head: "ABCDE" at col -2 writes C, D and E to
  // columns 0 to 2.
  for (int c = begin; c <= end; ++c) {
    line[c].ch = static_cast<uint8_t>(text[c - col]);
    line[c].attr = attr;
  }
  if (begin > end) return;  // wholly outside: nothing written, cursor stays
  ++generation_;
  track(row, end);
}

// Leaves one column between text and cursor: a last column of 10 puts the cursor at 12. Text
// ending in column kCols - 2 or later leaves the cursor where it was.
void Screen::track(int row, int lastCol) {
  // Only a position that is still inside the row is taken.
  if (lastCol + 2 > kCols - 1) return;
  cursor_.row = row;
  cursor_.col = lastCol + 2;
}

void Screen::printInWindow(int row, int col, uint8_t attr, std::string_view text) {
  const Window& w = windows_[selected_];
  if (row < 0 || w.top + row > w.bottom) return;
  writeRow(w.top + row, w.left + col, w.right, attr, text);
}

void Screen::setCursorShape(int hide, int startLine, int endLine) {
  uint8_t start = static_cast<uint8_t>(startLine);
  start = hide != 0 ? static_cast<uint8_t>(start | 0x10) : static_cast<uint8_t>(start & 0x0F);
  cursor_.startLine = start;
  cursor_.endLine = static_cast<uint8_t>(endLine);
  ++generation_;
}

void Screen::showShadow() {
  const Window& w = windows_[selected_];
  auto shade = [this](int r, int c) {
    if (r < 0 || r >= kRows || c < 0 || c >= kCols) return;
    // Only the attribute changes, so the text under the shadow stays readable in the model.
    cells_[r * kCols + c].attr = kShadowAttr;
  };
  for (int r = w.top + 1; r <= w.bottom + 1; ++r) shade(r, w.right + 1);
  for (int c = w.left + 1; c <= w.right; ++c) shade(w.bottom + 1, c);
  ++generation_;
}

void Screen::clearWindow() {
  const Window& w = windows_[selected_];
  clearRegion(w.top, w.left, w.bottom, w.right);
}

}  // namespace kel::screen
