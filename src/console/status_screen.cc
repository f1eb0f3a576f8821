#include "console/status_screen.h"

#include <cstring>

namespace kel {

namespace {

constexpr uint8_t kCreditAttr = 0x13;  // cyan on blue, whatever the colour set
constexpr char kCredit[] = "Linux edition - free for every sysop to use and share";
static_assert(14 + sizeof kCredit - 1 + 2 <= 79, "the cursor must stay on row 24");

constexpr char kBlanks[] =
    "                                                                                ";
static_assert(sizeof kBlanks - 1 == screen::kCols);

// One status line built on the stack: the hot path allocates nothing. What
// would fall past column 79 is dropped by the screen anyway, so the room of
// one row is enough.
class Line {
 public:
  // As %s: the value ends at its first NUL.
  Line& text(std::string_view s) {
    size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    size_t n = s.size() < room() ? s.size() : room();
    std::memcpy(buf_ + size_, s.data(), n);
    size_ += n;
    return *this;
  }
  // As %ld.
  Line& number(int32_t value) {
    char digits[12];
    int n = 0;
    int64_t v = value;
    bool negative = v < 0;
    if (negative) v = -v;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) digits[n++] = '-';
    while (n > 0 && room() > 0) buf_[size_++] = digits[--n];
    return *this;
  }
  std::string_view view() const { return {buf_, size_}; }

 private:
  size_t room() const { return sizeof buf_ - size_; }
  char buf_[screen::kCols];
  size_t size_ = 0;
};

}  // namespace

StatusScreen::StatusScreen(screen::Screen& screen, screen::Display* display)
    : screen_(screen), display_(display) {}

int StatusScreen::open() {
  installWindow_ = screen_.createWindow(7, 11, 20, 68);
  screen_.setColourSet(0, 0x1F, 0x13, 0x1E, 0x1F);
  screen_.setColourSet(installWindow_, 0x4E, 0x74, 0x4F, 0x4E);
  screen_.setOptionWord(17);
  screen_.clearRegion(0, 0, 24, 79);
  screen_.printAt(1, 29, screen_.colours().bright, "KEL Master List Utility");
  screen_.printAt(2, 34, screen_.colours().bright, "Version 2.00");
  screen_.printAt(24, 14, kCreditAttr, kCredit);
  sync();
  return installWindow_;
}

void StatusScreen::resume() {
  screen_.selectWindow(0);
  sync();
}

void StatusScreen::beginRun() {
  screen_.setCursorShape(1, 0, 0);
  screen_.printAt(4, 5, screen_.colours().normal, "Reading Directory File");
  update();
}

void StatusScreen::beginCategory(std::string_view dirName, std::string_view description) {
  uint8_t normal = screen_.colours().normal;
  screen_.printAt(6, 5, normal, std::string_view(kBlanks, 44));
  Line line;
  line.text(dirName).text(" - ").text(description);
  screen_.printAt(6, 5, normal, line.view());
  screen_.printAt(7, 0, normal, kBlanks);
  update();
}

void StatusScreen::showRecord(int32_t recordNumber) {
  Line line;
  line.text("Reading record ").number(recordNumber);
  screen_.printInWindow(5, 5, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::showCategoryCounts(std::string_view files, std::string_view bytes) {
  Line line;
  line.text("Category files [").text(files).text("]  Category size [").text(bytes).text("]");
  screen_.printAt(7, 5, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::showSorting(std::string_view description) {
  Line line;
  line.text("Sorting - ").text(description);
  screen_.printAt(13, 5, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::endSorting() {
  screen_.printAt(13, 0, screen_.colours().normal, kBlanks);
  update();
}

void StatusScreen::showTotals(std::string_view files, std::string_view bytes) {
  Line line;
  line.text("Directory files [").text(files).text("]  Directory size [").text(bytes).text("]");
  screen_.printAt(15, 5, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::endCategory() {
  screen_.printInWindow(5, 0, screen_.colours().normal, std::string_view(kBlanks, 38));
  update();
}

void StatusScreen::placeCursor(int row, int col) {
  screen_.setCursorPosition(row, col);
  update();
}

void StatusScreen::clearRows(int top, int bottom) {
  screen_.clearRegion(top, 0, bottom, 79);
  update();
}

void StatusScreen::restoreCursor() {
  screen_.setCursorShape(0, 6, 7);
  update();
}

void StatusScreen::sync() {
  if (display_) display_->refresh(screen_, true);
}

void StatusScreen::beforeExternalProgram() {
  if (display_) display_->beforeExternalProgram(screen_);
}

void StatusScreen::afterExternalProgram() {
  if (display_) {
    display_->afterExternalProgram();
    display_->refresh(screen_, true);
  }
}

}  // namespace kel
