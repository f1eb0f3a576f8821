/*
 * Builds the HTML page and the JSON document as text in text_, the buffer both writers inherit.
 * Steps that return bool flush it and report on the writes so far, while file and index entries
 * hand it on only once about 64 KB have gathered. Each writer remembers where it stands (part_ and
 * open_ for the page, adRows_, firstCategory_ and firstFile_ for the data), so tags and brackets
 * still match when there is no ad, no category or no file. The steps must therefore come in order,
 * and one object serves one document.
 */
#include "documents/web_list.h"

#include <cstdio>

#include "documents/web_text.h"
#include "documents/write_status.h"

namespace kel {

namespace {

// Text is handed to the file in pieces of about this size.
constexpr size_t kFlushSize = 64 * 1024;

// Plain digits, as JSON numbers and the page's anchors need. The longest int64_t takes 20
// characters with its sign, so the buffer always holds it.
void appendNumber(std::string& out, int64_t n) {
  char buf[24];
  int length = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
  out.append(buf, static_cast<size_t>(length));
}

void appendIsoDate(std::string& out, const LocalDate& d) {
  char buf[16];
  int length = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  out.append(buf, static_cast<size_t>(length));
}

// Both endings bring their own leading blank and punctuation. Only exactly 1 takes the singular: 0
// gives " files".
void appendCount(std::string& out, int64_t n, const char* one, const char* many) {
  out += CountText(n).view();
  out += n == 1 ? one : many;
}

// The board's text, converted, escaped and without blanks at its ends.
void appendHtml(std::string& out, std::string_view cp437) {
  appendWebText(out, trimBlanks(cp437), WebEscape::kHtml);
}

void appendJsonString(std::string& out, std::string_view cp437) {
  out += '"';
  appendWebText(out, trimBlanks(cp437), WebEscape::kJson);
  out += '"';
}

// Narrow screens get each file as a small block (name, size and date on a
// line, the description under them) in place of the table's columns.
constexpr const char* kStyle =
    "body{font-family:system-ui,sans-serif;line-height:1.4;margin:0 auto;max-width:62em;"
    "padding:0 .8em;color:#111;background:#fff}\n"
    "h1{margin-bottom:0}\n"
    "pre{overflow-x:auto;background:#f4f4f4;padding:.5em;font-size:.85em;line-height:1.2}\n"
    "nav ol{padding-left:1.5em}\n"
    "table{border-collapse:collapse;width:100%}\n"
    "th,td{text-align:left;vertical-align:top;padding:.15em .5em;border-bottom:1px solid #ddd}\n"
    "td:nth-child(1){font-family:monospace;white-space:nowrap}\n"
    "td:nth-child(2),th:nth-child(2){text-align:right;white-space:nowrap}\n"
    "td:nth-child(3){white-space:nowrap}\n"
    ".counts{color:#444}\n"
    "@media (max-width:40em){thead{display:none}table,tbody,tr,td{display:block}"
    "tr{border-bottom:1px solid #ddd;padding:.3em 0}td{border:0;padding:0}"
    "td:nth-child(2),td:nth-child(3){display:inline;margin-right:.8em}"
    "td:nth-child(1){display:inline;margin-right:.8em;font-weight:bold}}\n";

}  // namespace

std::string isoStamp(const LocalMoment& m) {
  const int offset = m.utcOffsetMinutes;
  // The sign is written by itself, because division and remainder of a negative offset would both
  // be negative. An offset of -210 minutes gives away = 210 and the text -03:30.
  const int away = offset < 0 ? -offset : offset;
  char buf[40];
  int length = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                             m.date.year, m.date.month, m.date.day, m.time.hour, m.time.minute,
                             m.time.second, offset < 0 ? '-' : '+', away / 60, away % 60);
  return std::string(buf, length > 0 ? static_cast<size_t>(length) : 0);
}

void WebList::handOn() {
  // A shorter text stays in memory until a later handOn or flush, which saves a write for each
  // file line.
  if (text_.size() < kFlushSize) return;
  out_.writeBytes(text_);
  text_.clear();
}

bool WebList::flush(std::string* err) {
  out_.writeBytes(text_);
  text_.clear();
  // The status covers earlier writes too, so a failure in handOn, which returns nothing, surfaces
  // here.
  return writeStatus(out_, name_, err);
}

// The page.

bool HtmlList::writeHeader(std::string_view bbsName, const WebStamp& stamp, std::string* err) {
  text_ +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // A name of nothing but blanks is left out along with its colon; the heading below then falls
  // back to the list's title.
  if (!trimBlanks(bbsName).empty()) {
    appendHtml(text_, bbsName);
    text_ += ": ";
  }
  text_ += "Master List of Files, ";
  appendHtml(text_, stamp.text);
  text_ += "</title>\n<style>\n";
  text_ += kStyle;
  text_ += "</style>\n</head>\n<body>\n<header>\n<h1>";
  if (trimBlanks(bbsName).empty()) {
    text_ += "Master List of Files";
  } else {
    appendHtml(text_, bbsName);
  }
  text_ += "</h1>\n<p>Master List of Files<br>";
  appendHtml(text_, stamp.text);
  text_ += "</p>\n</header>\n";
  return flush(err);
}

// Closes the part being left and opens the one entered, so callers just name the part they need
// and repeated calls do nothing. Parts may be skipped: without an ad the page goes from kHeader
// straight to kIndex. They must not be revisited, since that would open a second block of the same
// kind.
void HtmlList::moveTo(Part part) {
  if (part == part_) return;
  if (part_ == Part::kAd) text_ += "</pre>\n";
  if (part_ == Part::kIndex) text_ += "</ol>\n</nav>\n";
  part_ = part;
  if (part == Part::kAd) text_ += "<pre class=\"ad\">";
  if (part == Part::kIndex) text_ += "<nav>\n<h2>Categories</h2>\n<ol>\n";
}

void HtmlList::addAdRow(std::string_view row) {
  moveTo(Part::kAd);
  // Blanks at the row's start are its layout; only those at its end go.
  while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.remove_suffix(1);
  appendWebText(text_, row, WebEscape::kHtml);
  text_ += '\n';
}

void HtmlList::addIndexEntry(size_t number, const WebCategory& c) {
  moveTo(Part::kIndex);
  text_ += "<li><a href=\"#c";
  // Anchors count from 1, so category 0 is linked as #c1. beginCategory must form its section id
  // the same way or the links lead nowhere.
  appendNumber(text_, static_cast<int64_t>(number) + 1);
  text_ += "\">";
  // A category without a description is known by its directory.
  appendHtml(text_, trimBlanks(c.description).empty() ? c.directory : c.description);
  text_ += "</a> (";
  appendCount(text_, c.tally.files, " file", " files");
  text_ += ")</li>\n";
  handOn();
}

bool HtmlList::beginCategory(size_t number, const WebCategory& c, std::string* err) {
  moveTo(Part::kSections);
  text_ += "<section id=\"c";
  appendNumber(text_, static_cast<int64_t>(number) + 1);
  text_ += "\">\n<h2>";
  appendHtml(text_, trimBlanks(c.description).empty() ? c.directory : c.description);
  text_ += "</h2>\n<p class=\"counts\">";
  appendHtml(text_, c.directory);
  text_ += ": ";
  appendCount(text_, c.tally.files, " file, ", " files, ");
  appendCount(text_, c.tally.bytes, " byte", " bytes");
  text_ += "</p>\n";
  // An empty category gets its heading and counts but no table. The tally decides this before any
  // file is seen, so it must agree with the addFile calls that follow.
  if (c.tally.files > 0) {
    text_ +=
        "<table>\n<thead><tr><th>File name</th><th>Size</th><th>Date</th>"
        "<th>Description</th></tr></thead>\n<tbody>\n";
  }
  // Kept for endCategory, which is not handed the tally and must close just what was opened here.
  open_ = c.tally.files > 0;
  return flush(err);
}

void HtmlList::addFile(const WebFile& f) {
  text_ += "<tr><td>";
  appendHtml(text_, f.name);
  text_ += "</td><td>";
  text_ += CountText(f.size).view();
  text_ += "</td><td>";
  // Without a date the cell stays empty, but it is still written so that the description keeps its
  // column.
  if (f.date) appendIsoDate(text_, *f.date);
  text_ += "</td><td>";
  appendHtml(text_, f.description);
  text_ += "</td></tr>\n";
  handOn();
}

bool HtmlList::endCategory(std::string* err) {
  if (open_) text_ += "</tbody>\n</table>\n";
  open_ = false;
  text_ += "</section>\n";
  return flush(err);
}

bool HtmlList::writeTotals(const Tally& totals, std::string* err) {
  // With no categories the ad or the index may still be open; this closes it before the footer.
  moveTo(Part::kSections);
  text_ += "<footer>\n<h2>Total Files in BBS</h2>\n<p class=\"counts\">";
  appendCount(text_, totals.files, " file, ", " files, ");
  appendCount(text_, totals.bytes, " byte", " bytes");
  text_ += "</p>\n</footer>\n</body>\n</html>\n";
  return flush(err);
}

// The data.

bool JsonList::writeHeader(std::string_view bbsName, const WebStamp& stamp, std::string* err) {
  text_ += "{\n  \"bbs_name\": ";
  appendJsonString(text_, bbsName);
  text_ += ",\n  \"updated\": \"";
  // Goes in without escaping, so it must hold no quote, backslash or control character; the digits
  // and marks isoStamp makes meet that.
  text_ += stamp.iso;
  text_ += "\",\n  \"ad\": [";
  // From here the ad's array is open, and 0 or more counts its rows until endAd sets -1 again.
  adRows_ = 0;
  return flush(err);
}

void JsonList::addAdRow(std::string_view row) {
  // The comma goes before each row but the first, as no row knows whether another follows. The
  // test sees the count before it is raised.
  text_ += adRows_++ == 0 ? "\n    " : ",\n    ";
  // Blanks at the row's start are its layout; only those at its end go.
  while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.remove_suffix(1);
  text_ += '"';
  appendWebText(text_, row, WebEscape::kJson);
  text_ += '"';
}

// Closes the ad's array and opens that of the categories. beginCategory and writeTotals both call
// it, and the -1 set at the end makes later calls do nothing, so the array is closed once whether
// or not there are categories.
void JsonList::endAd() {
  if (adRows_ < 0) return;
  text_ += adRows_ > 0 ? "\n  ],\n  \"categories\": [" : "],\n  \"categories\": [";
  adRows_ = -1;
}

bool JsonList::beginCategory(size_t, const WebCategory& c, std::string* err) {
  endAd();
  // Still true only before the first category, which takes no comma in front.
  text_ += firstCategory_ ? "\n    {\"directory\": " : ",\n    {\"directory\": ";
  firstCategory_ = false;
  appendJsonString(text_, c.directory);
  text_ += ", \"area_code\": ";
  // The code is three bytes, blanks included: it is not trimmed.
  text_ += '"';
  appendWebText(text_, c.areaCode, WebEscape::kJson);
  text_ += "\", \"description\": ";
  appendJsonString(text_, c.description);
  text_ += ",\n     \"files\": ";
  appendNumber(text_, c.tally.files);
  text_ += ", \"bytes\": ";
  appendNumber(text_, c.tally.bytes);
  text_ += ", \"entries\": [";
  // Reset for each category, since every entries array starts anew.
  firstFile_ = true;
  return flush(err);
}

void JsonList::addFile(const WebFile& f) {
  text_ += firstFile_ ? "\n      {\"name\": " : ",\n      {\"name\": ";
  firstFile_ = false;
  appendJsonString(text_, f.name);
  text_ += ", \"size\": ";
  appendNumber(text_, f.size);
  text_ += ", \"date\": ";
  if (f.date) {
    text_ += '"';
    appendIsoDate(text_, *f.date);
    text_ += '"';
  } else {
    // The key stays in place with null, so each entry has the same four keys.
    text_ += "null";
  }
  text_ += ", \"description\": ";
  appendJsonString(text_, f.description);
  text_ += '}';
  handOn();
}

bool JsonList::endCategory(std::string* err) {
  // If firstFile_ is still true, no file was added and the array closes on the same line as
  // "entries": [].
  text_ += firstFile_ ? "]}" : "\n     ]}";
  return flush(err);
}

bool JsonList::writeTotals(const Tally& totals, std::string* err) {
  // For a list without categories: the ad's array is still open and the categories' array not yet
  // begun, so both must be dealt with before the totals.
  endAd();
  text_ += firstCategory_ ? "],\n  \"totals\": {\"files\": " : "\n  ],\n  \"totals\": {\"files\": ";
  appendNumber(text_, totals.files);
  text_ += ", \"bytes\": ";
  appendNumber(text_, totals.bytes);
  text_ += "}\n}\n";
  return flush(err);
}

}  // namespace kel
