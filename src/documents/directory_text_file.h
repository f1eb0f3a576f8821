// The Directory Text File, the board's "Master List of Files": a header box
// with the BBS name and the update stamp, the optional BBS ad, one boxed
// category heading with its sorted file lines per category, and a totals
// box. Code page 437, CR LF line ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/count_format.h"
#include "platform/dos_text.h"
#include "text/warnings.h"

namespace kel {

// A document line: 80 characters and a terminator.
inline constexpr int kDocumentLineCapacity = 81;

// The sorted work file is read in pieces of at most this many characters,
// by the master list and the new-files list alike.
inline constexpr size_t kWorkFileLineLimit = 84;

// Reads the file at `path` in pieces of at most kLimit characters (a line
// with its line end, or part of a longer one) and hands each to `take`
// (char* piece, size_t length), which may change it. False with the
// system's reason when the file cannot be opened or read.
template <size_t kLimit, typename Take>
bool readPieces(DosReader& in, const std::string& path, Take take, std::string* reason) {
  if (!in.open(path, reason)) return false;
  char piece[kLimit + 1];
  for (;;) {
    LineRead r = in.readLine(piece, kLimit);
    if (r.reachedEnd) break;
    take(piece, r.length);
  }
  in.close();
  if (!in.error().empty()) {
    *reason = in.error();
    return false;
  }
  return true;
}

// The longest BBS name the header box holds: its working copy, with the
// trailing blank, is centred in the box's 74 columns. A longer name is left
// out of the box.
inline constexpr size_t kHeaderBoxNameLimit = 73;

// The ad's lines that are wider than its 80-column rows: each loses its
// 81st character (the piece's last, which becomes the row's blank).
struct BbsAdCut {
  int64_t lines = 0;
  int64_t firstLine = 0;  // the ad's first such line, from 1
};

// The warning of a cut ad, once per run: how many lines, and the first; empty
// when nothing was cut.
std::string bbsAdCutWarning(const std::string& path, const BbsAdCut& cut);

class DirectoryTextFile {
 public:
  // The lines go to `out`, which the caller has opened and closes; messages
  // name the document `name`. Each step
  // returns false with the whole message in *err: "cannot write: "NAME":
  // reason", or "cannot read: FILE: reason" for a file it copies from.
  DirectoryTextFile(DosWriter& out, std::string name);

  // The header box's title in place of "Master List of Files" (for the
  // new-files list), centred between its borders; at most 74 characters.
  void setTitle(std::string_view title) { title_ = title; }
  // The totals box's name in place of "Total Files in BBS"; at most 63
  // characters.
  void setTotalsName(std::string_view name) { totalsName_ = name; }

  // Sets up the box holders, centres the BBS name's working copy (with its
  // trailing blank) and the update stamp in the header box, writes the box
  // and an empty line.
  bool writeListHeader(std::string_view bbsName, std::string_view updateStamp,
                       std::string* err);

  // Copies the ad at `path` as rows of exactly 80 characters without line
  // ends. Whether the board uses an ad at all is the caller's test. An ad
  // that cannot be opened or read is left out with a warning ("BBS ad left
  // out: ...", or "BBS ad left out" + `leftOutOf` + ": ...") in `warnings`:
  // the document is still sound. False only when the document cannot be
  // written. `eachRow`, when given, is handed each row as written (for the
  // web lists).
  bool copyBbsAd(const std::string& path, Warnings& warnings, std::string* err,
                 const std::function<void(std::string_view row)>& eachRow = nullptr,
                 std::string_view leftOutOf = {});
  // What the last copyBbsAd cut; the caller warns of it, once for all its
  // documents.
  const BbsAdCut& bbsAdCut() const { return adCut_; }

  // An empty line, the category box with `description` and the tally's
  // counts, then every line of the sorted work file at `newFilPath` less its
  // last four characters. False when the work file cannot be read or the
  // document cannot be written. *linesCopied, when given, is the number of
  // file lines written. With `keep`, only the lines it keeps (as read, line
  // end included); `tally` must count those.
  bool writeCategorySection(std::string_view description, const Tally& tally,
                            const std::string& newFilPath, std::string* err,
                            int64_t* linesCopied = nullptr,
                            const std::function<bool(std::string_view line)>& keep = nullptr);

  // An empty line and the totals box with the BBS tally's counts.
  bool writeListTotals(const Tally& bbsTally, std::string* err);

 private:
  // The lines of the three boxes, in the order written (the templates'
  // order): the header box with the BBS name, the title and the update
  // stamp; the category box with the description and the counts over the
  // column names; the totals box with its name and the counts.
  enum Holder {
    kHeaderTop, kHeaderName, kHeaderTitle, kHeaderStamp, kHeaderBottom,
    kCategoryTop, kCategoryName, kCategoryRule, kCategoryCounts, kColumnRule, kColumnNames,
    kCategoryBottom,
    kTotalsTop, kTotalsName, kTotalsRule, kTotalsCounts, kTotalsBottom,
    kHolders
  };

  void restore(Holder h);
  void writeHolder(Holder h);
  // kCategoryCounts or kTotalsCounts with its two counts; the byte count may run past the box.
  void writeCountLine(Holder h, const CountText& files, const CountText& bytes);
  bool written(std::string* err) const;

  // A line holder keeps its length beside it: a BBS name may hold any byte,
  // NUL included, and must reach the document as it is.
  struct LineHolder {
    char text[kDocumentLineCapacity];
    int length;
    std::string_view view() const { return {text, static_cast<size_t>(length)}; }
  };

  DosWriter& out_;
  std::string title_;
  std::string totalsName_;
  const std::string name_;
  DosReader reader_;  // the ad and the sorted work file, one at a time
  BbsAdCut adCut_;
  LineHolder holders_[kHolders];
};

}  // namespace kel
