/*
 * Runs a fixed-width input field on the screen model until Enter, Esc or the end of input. The
 * text is read from the cells once, then kept in a string of exactly `width` characters, padded
 * with blanks; each key changes that string or the position in it, and a changed string is printed
 * back whole. The trimmed text reaches the caller only after the loop.
 */
#include "screen/edit_field.h"

#include <algorithm>

namespace kel::screen {

namespace {

constexpr uint8_t kFirstAccepted = 32, kLastAccepted = 175;

void refuse(Keyboard& keyboard) {
  keyboard.discardTypeAhead();
  keyboard.beep();
}

}  // namespace

Key editField(const Operator& op, int row, int col, int width, std::string& holder, uint8_t attr) {
  Screen& screen = op.screen;
  Keyboard& keyboard = op.keyboard;
  Display* display = op.display;
  width = std::clamp(width, 0, kCols - col);
  const uint8_t before = screen.cell(row, col).attr;
  // Read before the loop makes the cursor visible, or the earlier state would be lost.
  const bool wasHidden = screen.cursor().hidden();

  std::string text(static_cast<size_t>(width), ' ');
  for (int i = 0; i < width; ++i) text[i] = static_cast<char>(screen.cell(row, col + i).ch);

  int pos = 0;  // 0 .. width: the cells and the position after the last
  bool insert = false;
  screen.printAt(row, col, attr, text);
  screen.setCursorShape(0, kUnderlineStart, kUnderlineEnd);

  Key key;
  bool editing = true;
  while (editing) {
    // printAt moves the tracked cursor past the text, so it is placed anew before each key.
    screen.setCursorPosition(row, col + pos);
    if (display) display->refresh(screen, true);
    key = keyboard.readKey();
    bool changed = false;
    switch (key.kind) {
      case Key::Char:
        // Inserting needs a blank last cell, as its character is dropped to make room: X at
        // position 1 of "AB  " gives "AXB ". Testing pos == width first also keeps a field of
        // width 0 from reading text[-1].
        if (key.ch < kFirstAccepted || key.ch > kLastAccepted || pos == width ||
            (insert && text[width - 1] != ' ')) {
          refuse(keyboard);
          break;
        }
        if (insert) {
          text.pop_back();  // known to be blank
          text.insert(text.begin() + pos, static_cast<char>(key.ch));
        } else {
          text[pos] = static_cast<char>(key.ch);
        }
        ++pos;
        changed = true;
        break;
      case Key::Backspace:
        if (pos == 0) { refuse(keyboard); break; }
        --pos;
        text.erase(text.begin() + pos);
        // The blank added at the end keeps the string at `width` characters, which every index
        // here relies on.
        text.push_back(' ');
        changed = true;
        break;
      case Key::Del:
        if (pos == width) { refuse(keyboard); break; }
        text.erase(text.begin() + pos);
        text.push_back(' ');
        changed = true;
        break;
      case Key::Left:
        if (pos == 0) refuse(keyboard);
        else --pos;
        break;
      case Key::Right:
        if (pos == width) refuse(keyboard);
        else ++pos;
        break;
      case Key::Home:
        pos = 0;
        break;
      case Key::End: {
        size_t last = text.find_last_not_of(' ');
        // One past the last non-blank: "AB C  " gives 4, a blank field 0, a full one `width`.
        pos = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
        break;
      }
      case Key::CtrlEnd:
        std::fill(text.begin() + pos, text.end(), ' ');
        changed = true;
        break;
      case Key::Ins:
        if (pos == width) { refuse(keyboard); break; }
        insert = !insert;
        if (insert) screen.setCursorShape(0, kHalfBlockStart, kHalfBlockEnd);
        else screen.setCursorShape(0, kUnderlineStart, kUnderlineEnd);
        break;
      case Key::Enter:
      case Key::Esc:
      case Key::Closed:
        editing = false;
        break;
      case Key::Other:
      default:
        refuse(keyboard);
        break;
    }
    if (changed) screen.printAt(row, col, attr, text);
  }

  screen.printAt(row, col, before, text);
  screen.setCursorShape(wasHidden ? 1 : 0, kUnderlineStart, kUnderlineEnd);
  size_t last = text.find_last_not_of(' ');
  // Done for every ending key, Esc included, so a caller that wants to drop the edit must look at
  // the returned key. Leading blanks stay.
  holder.assign(text, 0, last == std::string::npos ? 0 : last + 1);
  return key;
}

}  // namespace kel::screen
