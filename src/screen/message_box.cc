/*
 * Draws a modal box over the screen model and takes it away again. The text is broken into lines,
 * which set the size of the box; the cells under the box and its shadow are saved before anything
 * is drawn, and written back once an accepted key arrives. The cursor is saved and restored too,
 * since each print moves it.
 */
#include "screen/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kel::screen {

namespace {

// CP437 double-line frame.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8',
               kBottomRight = '\xBC', kHorizontal = '\xCD', kVertical = '\xBA';

// The lines are views into `text`, which must outlive them. Searching from index `width` lets a
// blank just after a full line serve as the break: with width 5, "hello world" gives "hello" and
// "world", the blank dropped. A word longer than the width is cut hard, as is a line whose only
// blank is at its start. Empty text gives one empty line.
std::vector<std::string_view> breakLines(std::string_view text, size_t width) {
  std::vector<std::string_view> lines;
  while (text.size() > width) {
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) {
      lines.push_back(text.substr(0, width));
      text.remove_prefix(width);
    } else {
      lines.push_back(text.substr(0, cut));
      text.remove_prefix(cut + 1);
    }
  }
  lines.push_back(text);
  return lines;
}

// Writes the cells back, one printAt per run of one attribute.
void putCells(Screen& screen, int row, int col, const Cell* cells, int count) {
  // Grouping matters because printAt takes one attribute per call: attributes 07 07 70 need two
  // calls, at offsets 0 and 2.
  std::string run;
  int i = 0;
  while (i < count) {
    int start = i;
    run.clear();
    while (i < count && cells[i].attr == cells[start].attr) run.push_back(static_cast<char>(cells[i++].ch));
    screen.printAt(row, col + start, cells[start].attr, run);
  }
}

}  // namespace

Key messageBox(const Operator& op, std::string_view text) {
  Screen& screen = op.screen;
  Keyboard& keyboard = op.keyboard;
  Display* display = op.display;
  const std::vector<std::string_view> lines = breakLines(text, kMessageLineWidth);
  // The hint sets the least width, so that it fits in the bottom frame. With its 25 characters a
  // short one-line text gives longest 27, inner 29 and width 31, placed at column 24; height 5
  // puts the top at row 10.
  size_t longest = kMessageHint.size() + 2;
  for (std::string_view line : lines) longest = std::max(longest, line.size());
  const int inner = static_cast<int>(longest) + 2;  // a blank either side
  const int width = inner + 2;
  const int height = static_cast<int>(lines.size()) + 4;  // frames and a blank row each side
  const int top = (kRows - height) / 2, left = (kCols - width) / 2;
  const int bottom = top + height - 1, right = left + width - 1;

  // What the box and its shadow cover.
  const int saveRows = std::min(height + 1, kRows - top);
  // One more column for the shadow, unless the box ends at the screen's edge.
  const int saveCols = std::min(width + 1, kCols - left);
  std::vector<Cell> saved;
  saved.reserve(static_cast<size_t>(saveRows * saveCols));
  for (int r = 0; r < saveRows; ++r)
    for (int c = 0; c < saveCols; ++c) saved.push_back(screen.cell(top + r, left + c));
  // A copy, not a reference: the drawing below changes the screen's own cursor.
  const Cursor cursor = screen.cursor();

  std::string row(static_cast<size_t>(width), kHorizontal);
  row.front() = kTopLeft;
  row.back() = kTopRight;
  screen.printAt(top, left, kMessageBoxAttr, row);
  row.assign(static_cast<size_t>(width), ' ');
  row.front() = row.back() = kVertical;
  for (int r = top + 1; r < bottom; ++r) screen.printAt(r, left, kMessageBoxAttr, row);
  for (size_t i = 0; i < lines.size(); ++i) {
    int col = left + 1 + (inner - static_cast<int>(lines[i].size())) / 2;
    screen.printAt(top + 2 + static_cast<int>(i), col, kMessageBoxAttr, lines[i]);
  }
  row.assign(static_cast<size_t>(width), kHorizontal);
  row.front() = kBottomLeft;
  row.back() = kBottomRight;
  screen.printAt(bottom, left, kMessageBoxAttr, row);
  screen.printAt(bottom, left + (width - static_cast<int>(kMessageHint.size())) / 2,
                 kMessageHintAttr, kMessageHint);

  // The shadow keeps the characters under it.
  if (right + 1 < kCols)
    for (int r = top + 1; r <= std::min(bottom + 1, kRows - 1); ++r) {
      // Printed cell by cell, as each keeps its own character and takes only the shadow's
      // attribute.
      char ch = static_cast<char>(screen.cell(r, right + 1).ch);
      screen.printAt(r, right + 1, kShadowAttr, std::string_view(&ch, 1));
    }
  // Starts one column in, to offset the shadow; the corner at right + 1 was done by the loop
  // above.
  if (bottom + 1 < kRows)
    for (int c = left + 1; c <= right; ++c) {
      char ch = static_cast<char>(screen.cell(bottom + 1, c).ch);
      screen.printAt(bottom + 1, c, kShadowAttr, std::string_view(&ch, 1));
    }
  screen.setCursorShape(1, cursor.startLine & 0x0F, cursor.endLine);

  Key key;
  for (;;) {
    if (display) display->refresh(screen, true);
    key = keyboard.readKey();
    // Closed must end the wait as well, since no Enter or Esc can follow it.
    if (key.kind == Key::Enter || key.kind == Key::Esc || key.kind == Key::Closed) break;
    keyboard.discardTypeAhead();
    keyboard.beep();
  }

  for (int r = 0; r < saveRows; ++r)
    putCells(screen, top + r, left, &saved[static_cast<size_t>(r * saveCols)], saveCols);
  // Comes after the cells are back, because putCells prints and so moves the cursor. The hide bit
  // is passed as the flag and masked out of the start line.
  screen.setCursorShape(cursor.hidden() ? 1 : 0, cursor.startLine & 0x0F, cursor.endLine);
  screen.setCursorPosition(cursor.row, cursor.col);
  // Without this the terminal would go on showing the box until some later refresh.
  if (display) display->refresh(screen, true);
  return key;
}

}  // namespace kel::screen
