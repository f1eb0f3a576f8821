/*
 * Draws the status lines of a run into a Screen and passes them on to a Display if there is one.
 * Most methods put their text together in a Line on the stack, print it at a fixed place and
 * finish with update or sync. open comes first, since it creates the install window, sets the
 * colours and paints the title rows. The category methods then reuse the same rows again and
 * again, so old text has to be blanked before or after use. beginRun changes the cursor shape, and
 * beforeArchiver and finish set it back.
 */
#include "console/status_screen.h"

#include <cstring>

#include "kel_version.h"

namespace kel {

namespace {

// An array rather than a pointer, so that open can check its length at compile time.
constexpr char kCreditText[] = "Linux edition - free for every sysop to use and share";

constexpr char kBlanks[] =
    "                                                                                ";
// The final NUL is not counted. The string must fill a whole row, as it is printed from column 0
// to wipe one.
static_assert(sizeof kBlanks - 1 == screen::kCols);

// One status line built on the stack: the hot path allocates nothing. What
// would fall past column 79 is dropped by the screen anyway, so the room of
// one row is enough.
class Line {
 public:
  // As %s: the value ends at its first NUL.
  Line& text(std::string_view s) {
    // Cuts at the first NUL, then at the room left. Once the row is full, further calls add
    // nothing.
    size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    size_t n = s.size() < room() ? s.size() : room();
    std::memcpy(buf_ + size_, s.data(), n);
    size_ += n;
    return *this;
  }
  // Points into this object and has no NUL at the end, so it must be used while the Line still
  // exists.
  std::string_view view() const { return {buf_, size_}; }

 private:
  size_t room() const { return sizeof buf_ - size_; }
  char buf_[screen::kCols];
  size_t size_ = 0;
};

}  // namespace

// display may be null; sync and the external program methods test for it, and drawing then goes to
// the Screen alone.
StatusScreen::StatusScreen(screen::Screen& screen, screen::Display* display)
    : screen_(screen), display_(display) {}

int StatusScreen::open() {
  // The text has 53 characters, so on 80 columns it may start at column 24 at most.
  static_assert(kCredit.col + sizeof kCreditText - 1 + 2 <= screen::kCols - 1,
                "the cursor must stay on the credit row");
  installWindow_ = screen_.createWindow(kInstallTop, kInstallLeft, kInstallBottom, kInstallRight);
  // Set before anything is printed, because the prints below take their attributes from
  // screen_.colours().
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
  // Goes back to window 0 before the refresh, in case another window was left selected.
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
  // The new text may be shorter than the previous one, whose end would otherwise stay visible. The
  // counts row is wiped below because it still shows the previous category.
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
  // The longest value, -2147483648, takes 11 characters. No NUL is written, so the caller needs
  // the returned length.
  char reversed[12];
  int n = 0;
  // Widened to 64 bits because the smallest 32-bit value has no positive counterpart in 32 bits.
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  // Runs at least once, so 0 gives one digit. For -42 the buffer holds 2, 4 and the minus sign,
  // which the last loop turns round.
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

void StatusScreen::showRecord(int32_t recordNumber) {
  char digits[12];
  int length = formatNumber(recordNumber, digits);
  Line line;
  line.text(kRecordPrefix).text(std::string_view(digits, length));
  // Printed relative to the window, unlike the other status lines, and without blanking first;
  // endCategory wipes it.
  screen_.printInWindow(kRecord.row, kRecord.col, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::showCategoryCounts(std::string_view files, std::string_view bytes) {
  Line line;
  line.text("Category files [").text(files).text("]  Category size [").text(bytes).text("]");
  screen_.printAt(kCounts.row, kCounts.col, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::showSorting(std::string_view description) {
  Line line;
  line.text("Sorting - ").text(description);
  screen_.printAt(kSorting.row, kSorting.col, screen_.colours().normal, line.view());
  update();
}

void StatusScreen::endSorting() {
  // Wipes the row from column 0, whatever the length of the description was.
  screen_.printAt(kSorting.row, 0, screen_.colours().normal, kBlanks);
  update();
}

// Puts the cursor on the first of the rows that afterLargeSort clears again.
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

// Sets the cursor shape back first, then moves the cursor to the archiver's row.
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
  // Passes true, while the refresh after an external program passes false and leaves the moment of
  // repainting to the Display.
  if (display_) display_->refresh(screen_, true);
}

void StatusScreen::beforeExternalProgram() {
  if (display_) display_->beforeExternalProgram(screen_);
}

void StatusScreen::afterExternalProgram() {
  // The Display hears that the program has ended before it is asked to refresh.
  if (display_) {
    display_->afterExternalProgram();
    display_->refresh(screen_, false);  // the Display repaints at its own rate
  }
}

}  // namespace kel
