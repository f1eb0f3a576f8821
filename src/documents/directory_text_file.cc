/*
 * Writes a text list framed in code page 437 boxes: a header, rows copied from a BBS ad, one
 * section per category and a totals box. The fixed box lines are built once as templates, and each
 * object copies them into its own holders, overlays names and counts there and writes the holders
 * out. Writing the header resets every holder, so it comes before the sections and the totals; a
 * category section resets just the two holders it changed. Writes are not checked one by one: each
 * public writing method asks for the writer's status before it returns.
 */
#include "documents/directory_text_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "documents/write_status.h"
#include "text/message_text.h"
#include "text/text_helpers.h"

namespace kel {

namespace {

// Box-drawing characters of code page 437.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';
constexpr char kTeeRight = '\xCC', kTeeLeft = '\xB9';
constexpr char kTeeDown = '\xCB', kTeeUp = '\xCA';

constexpr int kTemplates = 17;
constexpr size_t kLineWidth = 79;  // every box and file line
constexpr size_t kAdRowWidth = 80;
// One more than a row, so that a line of exactly 80 characters and its line end arrive as one
// piece.
constexpr size_t kAdLimit = 81;
constexpr int kFilesColumn = 19;
constexpr int kBytesColumn = 60;
constexpr int kDescriptionColumn = 12;
constexpr int kCentreWidth = 74;  // between the header box's borders

// Appends to a caller's buffer and terminates it after each add, so the text is a valid string
// between calls. It checks no bounds: the buffer must hold the whole line and its terminator.
class Line {
 public:
  explicit Line(char* out) : out_(out) {}
  Line& add(char c, int count = 1) {
    while (count-- > 0) out_[n_++] = c;
    out_[n_] = '\0';
    return *this;
  }
  Line& add(const char* text) {
    while (*text) out_[n_++] = *text++;
    out_[n_] = '\0';
    return *this;
  }

 private:
  char* out_;
  int n_ = 0;
};

// The index of a line is the value of its Holder, since restore() copies line[h] into holder h: 0
// to 4 are the header box, 5 to 11 the category box, 12 to 16 the totals box. Reordering either
// side alone would mix up the boxes.
struct Templates {
  char line[kTemplates][kDocumentLineCapacity];

  // Each line is a border, 74 inner columns and a border, 76 characters in all. The parts must add
  // up to that: in the counts line, 16 + 23 for the files, 1 for the divider and 16 + 18 for the
  // bytes make 74.
  Templates() {
    auto rule = [](char* out, char left, char right) {
      Line(out).add(left).add(kHorizontal, 74).add(right);
    };
    auto blank = [](char* out) { Line(out).add(kVertical).add(' ', 74).add(kVertical); };
    // Header box.
    rule(line[0], kTopLeft, kTopRight);
    blank(line[1]);
    Line(line[2]).add(kVertical).add(' ', 27).add("Master List of Files").add(' ', 27).add(kVertical);
    blank(line[3]);
    rule(line[4], kBottomLeft, kBottomRight);
    // Category box.
    rule(line[5], kTopLeft, kTopRight);
    Line(line[6]).add(kVertical).add(" Category").add(' ', 65).add(kVertical);
    Line(line[7]).add(kTeeRight).add(kHorizontal, 39).add(kTeeDown).add(kHorizontal, 34).add(kTeeLeft);
    Line(line[8])
        .add(kVertical).add(" Number of Files").add(' ', 23)
        .add(kVertical).add(" Number of Bytes").add(' ', 18).add(kVertical);
    // The upward tee comes after 12+1+8+1+8+1+8 = 39 inner columns, right under the divider
    // between the two counts, which ends here.
    Line(line[9])
        .add(kTeeRight).add(kHorizontal, 12).add(kTeeDown).add(kHorizontal, 8).add(kTeeDown)
        .add(kHorizontal, 8).add(kTeeDown).add(kHorizontal, 8).add(kTeeUp).add(kHorizontal, 34)
        .add(kTeeLeft);
    Line(line[10])
        .add(kVertical).add(" Filename   ").add(kVertical).add(" Size   ").add(kVertical)
        .add(" Date   ").add(kVertical).add(" Description").add(' ', 31).add(kVertical);
    Line(line[11])
        .add(kBottomLeft).add(kHorizontal, 12).add(kTeeUp).add(kHorizontal, 8).add(kTeeUp)
        .add(kHorizontal, 8).add(kTeeUp).add(kHorizontal, 43).add(kBottomRight);
    // Totals box.
    rule(line[12], kTopLeft, kTopRight);
    Line(line[13]).add(kVertical).add(" Category  Total Files in BBS").add(' ', 45).add(kVertical);
    std::memcpy(line[14], line[7], kDocumentLineCapacity);
    std::memcpy(line[15], line[8], kDocumentLineCapacity);
    Line(line[16]).add(kBottomLeft).add(kHorizontal, 39).add(kTeeUp).add(kHorizontal, 34).add(kBottomRight);
  }
};

// Built at the first call and constant from then on; the edits go to the holders' copies.
const Templates& templates() {
  static const Templates t;
  return t;
}

// Places `text` into a holder at `column`, at most `count` characters.
template <typename Holder>
void place(Holder& holder, int column, std::string_view text, size_t count) {
  // The count is capped while still a size_t, so a very long text cannot turn into a wrong int.
  overlayAt(text, holder.text, holder.length, column, static_cast<int>(std::min<size_t>(count, kDocumentLineCapacity)),
            kDocumentLineCapacity);
}

// Places `text` centred between the header box's borders; a text wider than
// the box is left out.
template <typename Holder>
void placeCentred(Holder& holder, std::string_view text) {
  if (text.size() > static_cast<size_t>(kCentreWidth)) return;
  int length = static_cast<int>(text.size());
  place(holder, (kCentreWidth - length) / 2, text, text.size());
}

}  // namespace

DirectoryTextFile::DirectoryTextFile(DosWriter& out, std::string name)
    : out_(out), name_(std::move(name)) {
  for (int h = 0; h < kHolders; ++h) restore(static_cast<Holder>(h));
}

// Copies the whole buffer, terminator included, and measures the length again, because an overlay
// may have changed both.
void DirectoryTextFile::restore(Holder h) {
  std::memcpy(holders_[h].text, templates().line[h], kDocumentLineCapacity);
  holders_[h].length = static_cast<int>(std::strlen(templates().line[h]));
}

void DirectoryTextFile::writeHolder(Holder h) {
  out_.writeLeft(holders_[h].view(), kLineWidth);
  out_.newline();
}

// Leaves the counts in the holder; a caller that uses the holder again must restore it first.
void DirectoryTextFile::writeCountLine(Holder h, const CountText& files, const CountText& bytes) {
  LineHolder& holder = holders_[h];
  place(holder, kFilesColumn, files.view(), files.size());
  place(holder, kBytesColumn, bytes.view(), bytes.size());
  // Up to 19 characters fit, as in "999,999,999,999,999" (60 + 19 = 79). A count of 16 digits has
  // 21 with its commas, so it takes the other way out, without the closing border.
  if (kBytesColumn + bytes.size() <= kLineWidth) {
    writeHolder(h);
    return;
  }
  // A count text is never cut: the line grows to hold the whole byte count.
  out_.writeLeft(holder.view(), kBytesColumn);
  out_.write(bytes.view());
  out_.newline();
}

bool DirectoryTextFile::written(std::string* err) const { return writeStatus(out_, name_, err); }

bool DirectoryTextFile::writeListHeader(std::string_view bbsName, std::string_view updateStamp,
                                        std::string* err) {
  for (int h = 0; h < kHolders; ++h) restore(static_cast<Holder>(h));
  // A title that is empty or wider than 74 columns leaves the template's own title standing.
  if (!title_.empty() && title_.size() <= static_cast<size_t>(kCentreWidth)) {
    LineHolder& title = holders_[kHeaderTitle];
    const int left = (kCentreWidth - static_cast<int>(title_.size())) / 2;
    // The line is drawn afresh, or a shorter title would leave parts of the template's wording
    // around it. A title of 7 characters gets 33 blanks before it and 34 after it.
    Line(title.text).add(kVertical).add(' ', kCentreWidth).add(kVertical);
    std::memcpy(title.text + 1 + left, title_.data(), title_.size());
    title.length = kCentreWidth + 2;
  }
  placeCentred(holders_[kHeaderName], bbsName);
  placeCentred(holders_[kHeaderStamp], updateStamp);
  for (Holder h : {kHeaderTop, kHeaderName, kHeaderTitle, kHeaderStamp, kHeaderBottom}) writeHolder(h);
  out_.newline();
  return written(err);
}

// Gives an empty string when no line was cut. The line number counts from 1, as copyBbsAd()
// records it.
std::string bbsAdCutWarning(const std::string& path, const BbsAdCut& cut) {
  if (cut.lines == 0) return {};
  return std::to_string(cut.lines) +
         (cut.lines == 1 ? " BBS ad line wider than 80 columns loses its 81st character: it is "
                         : " BBS ad lines wider than 80 columns lose their 81st character: the "
                           "first is ") +
         "line " + std::to_string(cut.firstLine) + " of " + quoteName(path);
}

// An ad that cannot be read costs just a warning and still returns true; false means that the
// output failed. Cut lines are recorded in adCut_, which starts anew at each call, and are not
// reported here.
bool DirectoryTextFile::copyBbsAd(const std::string& path, Warnings& warnings, std::string* err,
                                  const std::function<void(std::string_view row)>& eachRow,
                                  std::string_view leftOutOf) {
  std::string reason;
  adCut_ = {};
  int64_t line = 1;
  bool lineCut = false;
  const bool read = readPieces<kAdLimit>(
      reader_, path,
      [&](char* piece, size_t length) {
        // A full piece without its line end: the line is wider than a row.
        const bool ended = length > 0 && piece[length - 1] == '\n';
        // lineCut keeps a long line from being counted for each of its pieces: 200 characters and
        // a line end come as 81, 81 and 39, yet count as one line. The flag falls when the line
        // end is seen.
        if (length == kAdLimit && !ended && !lineCut) {
          lineCut = true;
          if (adCut_.lines++ == 0) adCut_.firstLine = line;
        }
        if (ended) {
          ++line;
          lineCut = false;
        }
        // The piece's last character, normally its line end, becomes a
        // blank, so the rows follow one another without line ends.
        if (length > 0) piece[length - 1] = ' ';
        // A full piece of 81 gives a row of 80, without the blank just set. The row is a view into
        // the piece, so a callback that wants to keep it must copy it.
        const std::string_view row(piece, std::min(length, kAdRowWidth));
        out_.writeLeft(row, kAdRowWidth);
        if (eachRow) eachRow(row);
      },
      &reason);
  if (!written(err)) return false;
  if (!read) {
    warnings.add(WarningKind::kBbsAd, "BBS ad left out" + std::string(leftOutOf) + ": " +
                                          quoteName(path) + ": " + reason);
  }
  return true;
}

// Unlike the BBS ad, a work file that cannot be read is an error here; the box and any lines
// copied before the failure have been written by then.
bool DirectoryTextFile::writeCategorySection(
    std::string_view description, const Tally& tally, const std::string& newFilPath,
    std::string* err, int64_t* linesCopied,
    const std::function<bool(std::string_view line)>& keep) {
  const CountText files(tally.files);
  const CountText bytes(tally.bytes);
  place(holders_[kCategoryName], kDescriptionColumn, description, description.size());

  out_.newline();
  for (Holder h : {kCategoryTop, kCategoryName, kCategoryRule}) writeHolder(h);
  writeCountLine(kCategoryCounts, files, bytes);
  for (Holder h : {kColumnRule, kColumnNames, kCategoryBottom}) writeHolder(h);
  // Back to the templates, so that no value of this category shows in the
  // next one's box, however long it was.
  restore(kCategoryName);
  restore(kCategoryCounts);

  if (linesCopied) *linesCopied = 0;
  std::string reason;
  const bool read = readPieces<kWorkFileLineLimit>(
      reader_, newFilPath,
      [&](char* line, size_t length) {
        // The filter sees the piece whole, with the trailing columns and the line end that are cut
        // off below. Rejected lines are neither written nor counted.
        if (keep && !keep(std::string_view(line, length))) return;
        if (linesCopied) ++*linesCopied;
        // Less the last four characters: three trailing columns and the
        // line end. A shorter piece leaves nothing.
        out_.writeLeft(std::string_view(line, length >= 4 ? length - 4 : 0), kLineWidth);
        out_.newline();
      },
      &reason);
  if (!written(err)) return false;
  if (!read) {
    if (err) *err = "cannot read: " + quoteName(newFilPath) + ": " + reason;
    return false;
  }
  return true;
}

bool DirectoryTextFile::writeListTotals(const Tally& bbsTally, std::string* err) {
  const CountText files(bbsTally.files);
  const CountText bytes(bbsTally.bytes);
  if (!totalsName_.empty()) {
    // As the template, with the other name in its place.
    LineHolder& name = holders_[kTotalsName];
    Line(name.text).add(kVertical).add(' ', kCentreWidth).add(kVertical);
    // These 11 characters fill offsets 1 to 11, so the name starts at offset 12, where the
    // template has its own.
    std::memcpy(name.text + 1, " Category  ", 11);
    // At most 74 + 1 - 12 = 63 characters are copied, to offsets 12 to 74, which keeps the right
    // border at 75. A longer name is cut, whereas a title too wide for the header is not used at
    // all.
    std::memcpy(name.text + kDescriptionColumn, totalsName_.data(),
                std::min<size_t>(totalsName_.size(), kCentreWidth + 1 - kDescriptionColumn));
    name.length = kCentreWidth + 2;
  }
  out_.newline();
  for (Holder h : {kTotalsTop, kTotalsName, kTotalsRule}) writeHolder(h);
  // The totals holders are not restored afterwards; the next writeListHeader() does that.
  writeCountLine(kTotalsCounts, files, bytes);
  writeHolder(kTotalsBottom);
  return written(err);
}

}  // namespace kel
