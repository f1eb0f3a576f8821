#include "console/status_screen.h"

#include <cstring>

#include "kel_version.h"

namespace kel {

namespace {

constexpr char kCreditText[] = "Linux edition - free for every sysop to use and share";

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
  static_assert(kCredit.col + sizeof kCreditText - 1 + 2 <= screen::kCols - 1,
                "the cursor must stay on the credit row");
  installWindow_ = screen_.createWindow(kInstallTop, kInstallLeft, kInstallBottom, kInstallRight);
  screen_.setColourSet(0, kColours[0], kColours[1], kColours[2], kColours[3]);
  screen_.setColourSet(installWindow_, kInstallColours[0], kInstallColours[1],
                       kInstallColours[2], kInstallColours[3]);
  screen_.setOptionWord(kOptionWord);
  screen_.clearRegion(0, 0, screen::kRows - 1, screen::kCols - 1);
  screen_.printAt(kTitle.row, kTitle.col, screen_.colours().bright, "KEL Master List Utility");
  screen_.printAt(kVersion.row, kVersion.col, screen_.colours().bright, "Version " KEL_RELEASE);
  screen_.printAt(kCredit.row, kCredit.col, kCreditAttr, kCreditText);
  sync();
  return installWindow_;
}

void StatusScreen::resume() {
  screen_.selectWindow(0);
  sync();
}

void StatusScreen::beginRun() {
  screen_.setCursorShape(1, 0, 0);
  screen_.printAt(kReadingDirectory.row, kReadingDirectory.col, screen_.colours().normal,
                  "Reading Directory File");
  update();
}

void StatusScreen::beginCategory(std::string_view dirName, std::string_view description) {
  uint8_t normal = screen_.colours().normal;
  screen_.printAt(kCategory.row, kCategory.col, normal, std::string_view(kBlanks, kCategoryBlanks));
  Line line;
  line.text(dirName).text(" - ").text(description);
  screen_.printAt(kCategory.row, kCategory.col, normal, line.view());
  screen_.printAt(kCounts.row, 0, normal, kBlanks);
  update();
}

namespace {

// The decimal digits of `value` as %ld writes them; returns their number.
int formatNumber(int32_t value, char* out) {
  char reversed[12];
  int n = 0;
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) reversed[n++] = '-';
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

constexpr char kRecordPrefix[] = "Reading record ";

}  // namespace

void StatusScreen::showRecordSlow(int32_t recordNumber) {
  RecordLine& r = record_;
  // A larger number of as many digits (the next one, or the last of a run
  // of records shown at once), and nothing else has written on the row
  // since: the digits from the first that changes on.
  char digits[12];
  if (r.valid && r.number >= 0 && recordNumber > r.number &&
      formatNumber(recordNumber, digits) == r.length && screen_.selectedWindow() == r.window &&
      screen_.colours().normal == r.attr &&
      (screen_.generation() == hotGeneration_ || screen_.rowVersion(r.row) == r.rowVersion)) {
    int i = 0;
    while (digits[i] == r.digits[i]) ++i;  // they differ somewhere
    std::memcpy(r.digits + i, digits + i, static_cast<size_t>(r.length - i));
    // Ends where the whole text ends, so the cursor lands where it would.
    screen_.printShortAt(r.row, r.digitsCol + i, r.attr, std::string_view(r.digits + i, r.length - i));
    r.number = recordNumber;
    r.rowVersion = screen_.rowVersion(r.row);
    hotGeneration_ = screen_.generation();
    update();
    return;
  }
  showWholeRecord(recordNumber);
}

void StatusScreen::showWholeRecord(int32_t recordNumber) {
  RecordLine& r = record_;
  uint8_t attr = screen_.colours().normal;
  r.length = formatNumber(recordNumber, r.digits);
  Line line;
  line.text(kRecordPrefix).text(std::string_view(r.digits, r.length));
  screen_.printInWindow(kRecord.row, kRecord.col, attr, line.view());
  // Digits rewritten alone give the same cells only where the row exists
  // and the window is wide enough for the whole text uncut.
  const screen::Screen::Window& w = screen_.window(screen_.selectedWindow());
  constexpr int kRecordDigitsCol = kRecord.col + sizeof kRecordPrefix - 1;
  r.row = w.top + kRecord.row;
  r.digitsCol = w.left + kRecordDigitsCol;
  r.lastDigit = r.length - 1;
  r.lastCol = r.digitsCol + r.lastDigit;
  r.valid = r.row <= w.bottom && r.row < screen::kRows &&
            w.right - w.left >= kRecordDigitsCol + 12 && w.left + kRecordDigitsCol + 12 < screen::kCols;
  r.window = screen_.selectedWindow();
  r.attr = attr;
  r.number = recordNumber;
  if (r.valid) r.rowVersion = screen_.rowVersion(r.row);
  hotGeneration_ = r.valid && r.number >= 0 ? screen_.generation() : kNotHot;
  update();
}

void StatusScreen::showCountsSlow(std::string_view files, std::string_view bytes) {
  // The record line stays hot when this text left its row alone.
  const bool hot = screen_.generation() == hotGeneration_;
  const uint32_t recordRow = hot ? screen_.rowVersion(record_.row) : 0;  // hot: a row on screen
  showWholeCounts(files, bytes);
  hotGeneration_ =
      hot && screen_.rowVersion(record_.row) == recordRow ? screen_.generation() : kNotHot;
}

void StatusScreen::showWholeCounts(std::string_view files, std::string_view bytes) {
  uint8_t attr = screen_.colours().normal;
  CountsLine& c = counts_;
  Line line;
  line.text("Category files [").text(files).text("]  Category size [").text(bytes).text("]");
  // A position no print leaves tells whether this text moves the cursor.
  screen::Cursor before = screen_.cursor();
  screen_.setCursorPosition(-1, -1);
  screen_.printAt(kCounts.row, kCounts.col, attr, line.view());
  c.movedCursor = screen_.cursor().row != -1;
  if (c.movedCursor) {
    c.cursorRow = screen_.cursor().row;
    c.cursorCol = screen_.cursor().col;
  } else {
    screen_.setCursorPosition(before.row, before.col);
  }
  c.valid = files.size() <= sizeof c.files && bytes.size() <= sizeof c.bytes;
  if (c.valid) {
    std::memcpy(c.files, files.data(), files.size());
    std::memcpy(c.bytes, bytes.data(), bytes.size());
    c.filesLength = files.size();
    c.bytesLength = bytes.size();
  }
  c.attr = attr;
  c.rowVersion = screen_.rowVersion(kCounts.row);
  update();
}

void StatusScreen::showSorting(std::string_view description) {
  Line line;
  line.text("Sorting - ").text(description);
  screen_.printAt(kSorting.row, kSorting.col, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::endSorting() {
  screen_.printAt(kSorting.row, 0, screen_.colours().normal, kBlanks);
  update();
}

void StatusScreen::beforeLargeSort() { placeCursor(kLargeSortTop, 0); }

void StatusScreen::afterLargeSort() { clearRows(kLargeSortTop, kLargeSortBottom); }

void StatusScreen::showTotals(std::string_view files, std::string_view bytes) {
  Line line;
  line.text("Directory files [").text(files).text("]  Directory size [").text(bytes).text("]");
  screen_.printAt(kTotals.row, kTotals.col, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::endCategory() {
  screen_.printInWindow(kRecord.row, 0, screen_.colours().normal,
                        std::string_view(kBlanks, kRecordBlanks));
  update();
}

void StatusScreen::beforeArchiver() {
  restoreCursor();
  placeCursor(kArchiverRow, 0);
}

void StatusScreen::finish() {
  restoreCursor();
  clearRows(0, screen::kRows - 1);
}

void StatusScreen::placeCursor(int row, int col) {
  screen_.setCursorPosition(row, col);
  update();
}

void StatusScreen::clearRows(int top, int bottom) {
  screen_.clearRegion(top, 0, bottom, screen::kCols - 1);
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
    display_->refresh(screen_, false);  // the Display repaints at its own rate
  }
}

}  // namespace kel
