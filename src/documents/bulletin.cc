/*
 * Lays out the bulletin in fixed columns through a writer the caller supplies. Category lines and
 * the totals line share writeCountLine, so their counts stand under one another. The public
 * functions write first and then ask writeStatus, so a write that failed anywhere in a line is
 * reported at its end.
 */
#include "documents/bulletin.h"

#include "documents/write_status.h"

namespace kel {

namespace {

constexpr size_t kLineWidth = 79;
constexpr size_t kDirNameWidth = kBulletinDirNameWidth;
constexpr size_t kDescriptionWidth = 33;
constexpr size_t kCountWidth = 13;

// Right-aligned in at least `width` columns; a longer count text is written
// whole.
void writeCount(DosWriter& out, std::string_view text) {
  // "9,999,999,999" is 13 characters and just fits; "10,000,000,000" is written whole and makes
  // the line one column longer.
  if (text.size() > kCountWidth) {
    out.write(text);
  } else {
    out.writeRight(text, kCountWidth);
  }
}

// With counts that fit, the columns fill kLineWidth exactly: 3 + 10 + 3 + 33 + 2 + 13 + 2 + 13 =
// 79. A change to one width must be made up in another.
void writeCountLine(DosWriter& out, std::string_view dirName, std::string_view separator,
                    std::string_view description, std::string_view filesText,
                    std::string_view bytesText) {
  out.write("   ");
  out.writeLeft(dirName, kDirNameWidth);
  out.write(separator);
  out.writeLeft(description, kDescriptionWidth);
  out.write("  ");
  writeCount(out, filesText);
  out.write("  ");
  writeCount(out, bytesText);
  out.newline();
}

}  // namespace

bool writeBulletinHeader(DosWriter& out, const std::string& name, std::string_view bbsName,
                         std::string_view updateStamp, std::string* err) {
  std::string line;
  line.reserve(bbsName.size() + 22);
  line.append(bbsName).append("  Master List of Files");
  out.writeLeft(line, kLineWidth);
  out.newline();
  line.assign("   ").append(updateStamp);
  out.writeLeft(line, kLineWidth);
  out.newline();
  out.newline();
  return writeStatus(out, name, err);
}

bool writeBulletinLine(DosWriter& out, const std::string& name, std::string_view dirName,
                       std::string_view description, std::string_view filesText,
                       std::string_view bytesText, std::string* err) {
  writeCountLine(out, dirName, " - ", description, filesText, bytesText);
  return writeStatus(out, name, err);
}

bool writeBulletinTotals(DosWriter& out, const std::string& name, const Tally& bbsTally,
                         std::string* err) {
  const CountText files(bbsTally.files);
  const CountText bytes(bbsTally.bytes);
  // The empty name becomes ten blanks and the separator three, which puts the text in the
  // description column.
  writeCountLine(out, "", "   ", "Total Files/Bytes in this BBS", files.view(), bytes.view());
  return writeStatus(out, name, err);
}

}  // namespace kel
