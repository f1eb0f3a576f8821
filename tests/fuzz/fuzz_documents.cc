// The document writers fed arbitrary values: BBS names, stamps, category
// descriptions and directory names of any bytes (NUL included) and length, counts over the
// whole 64-bit range, and arbitrary sorted work files and BBS ads. The lines
// that carry values are compared with models of their columns; a category's
// box must not depend on the category before it; a count text is never cut.
// The web page and the JSON get the same values: whatever the bytes, their
// markup and structure are those of empty texts, in valid UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/bulletin.h"
#include "documents/count_format.h"
#include "documents/directory_text_file.h"
#include "documents/web_list.h"
#include "fuzz_input.h"

using kel::fuzz::Input;

namespace {

std::string gScratch;

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(gScratch, ec);
}

void makeScratch() {
  if (!gScratch.empty()) return;
  char dir[] = "/tmp/kel-fuzz-doc.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  gScratch = dir;
  std::atexit(removeScratch);
}

std::string path(const char* name) { return gScratch + "/" + name; }

void writeFile(const std::string& p, std::string_view bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

std::string readFile(const std::string& p) {
  std::string out;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) std::abort();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// The run never hands a writer a line end inside a value.
std::string value(std::string_view t) {
  std::string s(t);
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

int64_t int64From(Input& in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | in.byte();
  return static_cast<int64_t>(v);
}

std::string left(std::string_view t, size_t w) {
  std::string s(t.substr(0, w));
  s.resize(w, ' ');
  return s;
}

std::string countText(int64_t v) {
  uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string digits = std::to_string(m), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return v < 0 ? "-" + out : out;
}

// The text placed over `line` from `column` on, every byte of it (a NUL is
// a character like any other).
std::string overlaid(std::string line, std::string_view text, size_t column) {
  if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
  line.replace(column, text.size(), text);
  return line;
}

const std::string kV = "\xBA";
const std::string kH2 = kV + std::string(74, ' ') + kV;
const std::string kC2 = kV + " Category" + std::string(65, ' ') + kV;
const std::string kC4 = kV + " Number of Files" + std::string(23, ' ') + kV + " Number of Bytes" +
                        std::string(18, ' ') + kV;

std::string countLine(const kel::Tally& t) {
  std::string c4 = overlaid(overlaid(kC4, countText(t.files), 19), countText(t.bytes), 60);
  return c4.size() < 79 ? left(c4, 79) : c4;
}

// The lines of a sorted work file as the list carries them: each piece of at
// most 84 characters less its last four, in 79 columns.
std::string fileLines(std::string_view newFil) {
  std::string text = kel::fuzz::dosTranslate(newFil), out;
  size_t pos = 0;
  for (;;) {
    kel::fuzz::ModelRead r = kel::fuzz::modelRead(text, pos, 84);
    if (r.reachedEnd) return out;
    std::string_view piece = r.piece.substr(0, r.piece.size() >= 4 ? r.piece.size() - 4 : 0);
    out += left(piece, 79) + "\r\n";
  }
}

std::string adRows(std::string_view ad) {
  std::string text = kel::fuzz::dosTranslate(ad), out;
  size_t pos = 0;
  for (;;) {
    kel::fuzz::ModelRead r = kel::fuzz::modelRead(text, pos, 81);
    if (r.reachedEnd) return out;
    std::string row(r.piece);
    if (!row.empty()) row.back() = ' ';
    out += left(row, 80);
  }
}

// One category section written by a fresh writer, or by one that has
// written `before` first; returns the bytes of the section alone.
std::string section(const std::string& description, const kel::Tally& tally,
                    const std::string* beforeDescription, const kel::Tally& beforeTally) {
  kel::DosWriter out;
  std::string err;
  const std::string file = path("list");
  if (!out.create(file, &err)) std::abort();
  kel::DirectoryTextFile list(out, "list");
  if (beforeDescription) {
    KEL_FUZZ_CHECK(list.writeCategorySection(*beforeDescription, beforeTally, path("new_fil"), &err));
    KEL_FUZZ_CHECK(out.close(&err));
    if (!out.create(file, &err)) std::abort();  // keep only the second section
  }
  KEL_FUZZ_CHECK(list.writeCategorySection(description, tally, path("new_fil"), &err));
  KEL_FUZZ_CHECK(out.close(&err));
  return readFile(file);
}

// Valid UTF-8 holding no control character but the line end.
bool plainUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > s.size() || (n == 1 && c < 0x20 && c != '\n') || c == 0x7F) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

struct WebTexts {
  std::string bbsName, stamp, directory, areaCode, description;
  std::vector<std::string> ad, files;  // the files' lines: name, then description
};

std::string webList(bool html, const WebTexts& t, const kel::Tally& tally) {
  kel::DosWriter out;
  std::string err;
  if (!out.create(path("web"), &err)) std::abort();
  kel::HtmlList page(out, "web");
  kel::JsonList data(out, "web");
  kel::WebList& list = html ? static_cast<kel::WebList&>(page) : data;
  const kel::WebCategory category{t.directory, t.areaCode, t.description, tally};
  KEL_FUZZ_CHECK(list.writeHeader(t.bbsName, {t.stamp, "2000-01-01T00:00:00+00:00"}, &err));
  for (const std::string& row : t.ad) list.addAdRow(row);
  list.addIndexEntry(0, category);
  KEL_FUZZ_CHECK(list.beginCategory(0, category, &err));
  for (const std::string& line : t.files) {
    const std::string_view l(line);
    list.addFile({l.substr(0, 13), tally.bytes, std::nullopt, l.size() > 13 ? l.substr(13) : ""});
  }
  KEL_FUZZ_CHECK(list.endCategory(&err) && list.writeTotals(tally, &err));
  KEL_FUZZ_CHECK(out.close(&err));
  return readFile(path("web"));
}

// The page's markup characters and the data's quotes outside strings, with
// what each string's escapes take away.
std::string skeleton(bool html, const std::string& doc) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < doc.size(); ++i) {
    const char c = doc[i];
    if (html) {
      if (c == '<' || c == '>' || c == '"' || c == '\'') out += c;
    } else if (inString && c == '\\') {
      ++i;
    } else if (c == '"') {
      inString = !inString;
      out += c;
    } else if (!inString) {
      out += c;
    }
  }
  return out;
}

void checkWebLists(const WebTexts& hostile, const kel::Tally& tally) {
  WebTexts empty;
  empty.ad.resize(hostile.ad.size());
  empty.files.resize(hostile.files.size());
  for (bool html : {true, false}) {
    const std::string doc = webList(html, hostile, tally);
    KEL_FUZZ_CHECK(plainUtf8(doc));
    KEL_FUZZ_CHECK(skeleton(html, doc) == skeleton(html, webList(html, empty, tally)));
  }
}

void checkList(Input& in) {
  const std::string bbsName = value(in.textUntil('\x01'));
  const std::string stamp = value(in.textUntil('\x01'));
  const std::string desc1 = value(in.textUntil('\x01'));
  const std::string desc2 = value(in.textUntil('\x01'));
  const std::string newFil(in.textUntil('\x01'));
  const kel::Tally t1{int64From(in), int64From(in)};
  const kel::Tally t2{int64From(in), int64From(in)};
  const std::string ad(in.rest());
  writeFile(path("new_fil"), newFil);
  writeFile(path("ad"), ad);

  // Header box: the name and the stamp centred between the borders, or left
  // out when wider than the box.
  {
    kel::DosWriter out;
    std::string err;
    if (!out.create(path("list"), &err)) std::abort();
    kel::DirectoryTextFile list(out, "list");
    KEL_FUZZ_CHECK(list.writeListHeader(bbsName, stamp, &err));
    kel::Warnings warnings;
    KEL_FUZZ_CHECK(list.copyBbsAd(path("ad"), warnings, &err) && warnings.empty());
    KEL_FUZZ_CHECK(out.close(&err));
    const std::string got = readFile(path("list"));
    KEL_FUZZ_CHECK(got.size() >= 5 * 81 + 2);
    auto centred = [](const std::string& t) {
      return t.size() > 74 ? left(kH2, 79) : left(overlaid(kH2, t, (74 - t.size()) / 2), 79);
    };
    KEL_FUZZ_CHECK(got.compare(81, 81, centred(bbsName) + "\r\n") == 0);
    KEL_FUZZ_CHECK(got.compare(3 * 81, 81, centred(stamp) + "\r\n") == 0);
    KEL_FUZZ_CHECK(got.compare(5 * 81, 2, "\r\n") == 0);
    KEL_FUZZ_CHECK(got.substr(5 * 81 + 2) == adRows(ad));
  }

  // Category sections: the box's values, then the work file's lines.
  const std::string fresh = section(desc2, t2, nullptr, t1);
  KEL_FUZZ_CHECK(section(desc2, t2, &desc1, t1) == fresh);
  const std::string c2 = left(overlaid(kC2, desc2.substr(0, 80), 12), 79) + "\r\n";
  const std::string c4 = countLine(t2) + "\r\n";
  KEL_FUZZ_CHECK(fresh.compare(0, 2, "\r\n") == 0);
  KEL_FUZZ_CHECK(fresh.compare(2 + 81, c2.size(), c2) == 0);
  KEL_FUZZ_CHECK(fresh.compare(2 + 3 * 81, c4.size(), c4) == 0);
  const size_t lines = 2 + 6 * 81 + c4.size();
  KEL_FUZZ_CHECK(fresh.size() >= lines);
  KEL_FUZZ_CHECK(fresh.substr(lines) == fileLines(newFil));

  // The same texts in the web lists, the work file's lines as files.
  {
    WebTexts web{bbsName, stamp, desc1, desc2.substr(0, 3), desc2, {}, {}};
    std::string rows = adRows(ad);
    for (size_t at = 0; at < rows.size(); at += 80) web.ad.push_back(rows.substr(at, 80));
    std::string lines = fileLines(newFil);
    for (size_t at = 0; at < lines.size(); at += 81) web.files.push_back(lines.substr(at, 79));
    checkWebLists(web, {static_cast<int64_t>(web.files.size()), t2.bytes});
  }

  // Totals box.
  {
    kel::DosWriter out;
    std::string err;
    if (!out.create(path("list"), &err)) std::abort();
    kel::DirectoryTextFile list(out, "list");
    KEL_FUZZ_CHECK(list.writeListTotals(t1, &err));
    KEL_FUZZ_CHECK(out.close(&err));
    const std::string got = readFile(path("list"));
    const std::string t4 = countLine(t1) + "\r\n";
    KEL_FUZZ_CHECK(got.compare(2 + 3 * 81, t4.size(), t4) == 0);
    KEL_FUZZ_CHECK(got.size() == 2 + 4 * 81 + t4.size());
  }
}

std::string countField(const std::string& text) {
  return text.size() > 13 ? text : std::string(13 - text.size(), ' ') + text;
}

void checkBulletin(Input& in) {
  const std::string bbsName = value(in.textUntil('\x01'));
  const std::string stamp = value(in.textUntil('\x01'));
  const std::string dirName = value(in.textUntil('\x01'));
  const std::string desc = value(in.textUntil('\x01'));
  const kel::Tally t{int64From(in), int64From(in)};
  const kel::Tally total{int64From(in), int64From(in)};
  const kel::CountText files(t.files), bytes(t.bytes);
  KEL_FUZZ_CHECK(std::string(files.view()) == countText(t.files));
  KEL_FUZZ_CHECK(std::strlen(bytes.c_str()) == bytes.size());

  kel::DosWriter out;
  std::string err;
  if (!out.create(path("bulletin"), &err)) std::abort();
  KEL_FUZZ_CHECK(kel::writeBulletinHeader(out, "bulletin", bbsName, stamp, &err));
  KEL_FUZZ_CHECK(kel::writeBulletinLine(out, "bulletin", dirName, desc, files.view(), bytes.view(), &err));
  KEL_FUZZ_CHECK(kel::writeBulletinTotals(out, "bulletin", total, &err));
  KEL_FUZZ_CHECK(out.close(&err));

  const std::string want = left(bbsName + "  Master List of Files", 79) + "\r\n" +
                           left("   " + stamp, 79) + "\r\n\r\n" + "   " + left(dirName, 10) +
                           " - " + left(desc, 33) + "  " + countField(countText(t.files)) + "  " +
                           countField(countText(t.bytes)) + "\r\n" + "   " + left("", 10) + "   " +
                           left("Total Files/Bytes in this BBS", 33) + "  " +
                           countField(countText(total.files)) + "  " +
                           countField(countText(total.bytes)) + "\r\n";
  KEL_FUZZ_CHECK(readFile(path("bulletin")) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  makeScratch();
  Input in(data, size);
  if (in.byte() & 1) checkBulletin(in);
  else checkList(in);
  return 0;
}
