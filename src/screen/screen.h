// The text-screen kit: an in-memory 80 x 25 screen of CP437 cells with
// windows, colour sets and a tracked cursor. The model is the truth; a
// Display (display.h) shows it on a real terminal, and a headless run has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel::screen {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';    // CP437 code
  uint8_t attr = 0x07; // PC attribute: low nibble foreground, high background
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The four attribute bytes of a window, in this order.
struct ColourSet {
  uint8_t normal = 0x07, reverse = 0x70, bright = 0x0F, border = 0x07;
};

struct Cursor {
  int row = 0, col = 0;
  uint8_t startLine = 6, endLine = 7;  // scan lines; bit 0x10 of start hides it
  bool hidden() const { return (startLine & 0x10) != 0; }
};

constexpr uint16_t kOptionSaveRestore = 0x10;
constexpr uint8_t kShadowAttr = 0x08;  // dark grey on black

class Screen {
 public:
  // Start: the full-screen window (id 0) exists and is selected; cursor
  // tracking is on.
  Screen();

  // Returns the new window's id; draws nothing. The window takes the option
  // word as its style and the current colour set as its colours.
  int createWindow(int top, int left, int bottom, int right);
  // A value of 0 leaves that colour unchanged. Current at once when `id` is
  // the selected window.
  void setColourSet(int id, uint8_t normal, uint8_t reverse, uint8_t bright, uint8_t border);
  // Stores the word and returns the previous one.
  uint16_t setOptionWord(uint16_t word);
  // With option bit 0x10: saves the contents of the window being left, then
  // writes back the saved contents of the selected one, if any.
  void selectWindow(int id);
  const ColourSet& colours() const { return windows_[selected_].colours; }  // the current set

  // Fills the rectangle (screen coordinates) with blanks in the current
  // normal colour; the cursor does not move.
  void clearRegion(int top, int left, int bottom, int right);
  // Writes the text's bytes from (row, col) rightwards in `attr`; never
  // wraps (cut at column 79); control characters are stored as characters.
  // Then the cursor (tracking) stands two columns right of the last
  // character written, when that is still inside the row.
  void printAt(int row, int col, uint8_t attr, std::string_view text) {
    writeRow(row, col, kCols - 1, attr, text);
  }
  // As printAt, relative to the selected window and cut at its right edge;
  // nothing for a row outside the window.
  void printInWindow(int row, int col, uint8_t attr, std::string_view text);
  void setCursorPosition(int row, int col) {
    cursor_.row = row;
    cursor_.col = col;
    ++generation_;
  }
  // A hide flag other than 0 sets bit 0x10 of the start line; 0 keeps only
  // the low four bits of the start line.
  void setCursorShape(int hide, int startLine, int endLine);

  // The selected window's shadow: one cell along its right and bottom edges,
  // offset by one; only the attributes change (to kShadowAttr).
  void showShadow();
  // Fills the selected window with blanks in the current normal colour.
  void clearWindow();

  struct Window {
    int top, left, bottom, right;
    uint16_t style;
    ColourSet colours;
    std::vector<Cell> saved;  // contents saved when it was left
    bool shown = false;       // selected at least once (window 0 from start)
  };
  const Window& window(int id) const { return windows_[id]; }

  const Cell& cell(int row, int col) const { return cells_[row * kCols + col]; }
  const Cursor& cursor() const { return cursor_; }
  // Raised by every change of a cell, the cursor, the selected window or its
  // colours, so a Display can tell whether there is anything to draw.
  uint64_t generation() const { return generation_; }

 private:
  void track(int row, int lastCol);
  void writeRow(int row, int col, int lastAllowed, uint8_t attr, std::string_view text);
  std::vector<Window> windows_;
  int selected_ = 0;
  uint16_t option_ = 0;
  Cell cells_[kRows * kCols];
  Cursor cursor_;
  uint64_t generation_ = 0;
};

}  // namespace kel::screen
