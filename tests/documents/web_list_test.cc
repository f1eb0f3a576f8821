// The web page and the JSON of the list: their layout against golden files,
// and the board's text, however hostile, reaching both as text only.
#include "documents/web_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "documents/web_text.h"
#include "golden_support.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

using testing::matchesGolden;
using testing::readFile;
using testing::TempDir;

// The text of each field of a small board; a test changes one of them.
struct Board {
  std::string bbsName = "Walnut Node ";
  std::vector<std::string> ad = {
      "   Walnut Node  -  (205) 555-0100" + std::string(47, ' '),
      "   Open all night" + std::string(63, ' '),
  };
  std::string directory = "UTIL", areaCode = "UTL", description = "Disk utilities";
  std::string fileName = "ATTRIB38.ARC ", fileDescription = "  Change file attributes v3.9  ";
};

enum class Kind { kHtml, kJson };

std::string written(Kind kind, const Board& b) {
  TempDir dir;
  std::string err;
  DosWriter out;
  EXPECT_TRUE(out.create(dir.file("list"), &err)) << err;
  std::unique_ptr<WebList> list;
  if (kind == Kind::kHtml) {
    list = std::make_unique<HtmlList>(out, "list");
  } else {
    list = std::make_unique<JsonList>(out, "list");
  }
  const WebStamp stamp{"Last Updated Dec 21, 1992 at 09:05 PM", "1992-12-21T21:05:00-05:00"};
  const WebCategory categories[] = {
      {b.directory, b.areaCode, b.description, {2, 1234567}},
      {"EMPTY", "EMP", "Nothing here yet", {0, 0}},
      {"NODESC", "NOD", "", {1, -5}},
  };
  EXPECT_TRUE(list->writeHeader(b.bbsName, stamp, &err)) << err;
  for (const std::string& row : b.ad) list->addAdRow(row);
  for (size_t i = 0; i < 3; ++i) list->addIndexEntry(i, categories[i]);
  EXPECT_TRUE(list->beginCategory(0, categories[0], &err)) << err;
  list->addFile({b.fileName, 1234000, LocalDate{1993, 3, 6}, b.fileDescription});
  list->addFile({"UNDATED.ZIP", 567, std::nullopt, "no date on this line"});
  EXPECT_TRUE(list->endCategory(&err)) << err;
  EXPECT_TRUE(list->beginCategory(1, categories[1], &err)) << err;
  EXPECT_TRUE(list->endCategory(&err)) << err;
  EXPECT_TRUE(list->beginCategory(2, categories[2], &err)) << err;
  list->addFile({"MINUS.ARC", -5, LocalDate{2001, 2, 28}, ""});
  EXPECT_TRUE(list->endCategory(&err)) << err;
  EXPECT_TRUE(list->writeTotals({3, 1234562}, &err)) << err;
  EXPECT_TRUE(out.close(&err)) << err;
  return readFile(dir.file("list"));
}

TEST(WebList, PageAndDataOfASmallBoard) {
  EXPECT_TRUE(matchesGolden("web_list.html", written(Kind::kHtml, Board())));
  EXPECT_TRUE(matchesGolden("web_list.json", written(Kind::kJson, Board())));
}

// No categories and no ad: the page still closes every element, and the
// data holds empty arrays.
TEST(WebList, NothingToList) {
  for (Kind kind : {Kind::kHtml, Kind::kJson}) {
    TempDir dir;
    std::string err;
    DosWriter out;
    ASSERT_TRUE(out.create(dir.file("list"), &err)) << err;
    HtmlList html(out, "list");
    JsonList json(out, "list");
    WebList& list = kind == Kind::kHtml ? static_cast<WebList&>(html) : json;
    EXPECT_TRUE(list.writeHeader("", {"Last Updated Jan 1, 2000 at 00:00 AM", "2000-01-01T00:00:00+00:00"}, &err));
    EXPECT_TRUE(list.writeTotals({0, 0}, &err)) << err;
    ASSERT_TRUE(out.close(&err)) << err;
    const std::string text = readFile(dir.file("list"));
    if (kind == Kind::kHtml) {
      EXPECT_NE(text.find("<h1>Master List of Files</h1>"), std::string::npos) << text;
      EXPECT_EQ(text.find("<nav>"), std::string::npos) << text;
      EXPECT_NE(text.find("0 files, 0 bytes</p>\n</footer>\n</body>\n</html>\n"), std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text,
                "{\n  \"bbs_name\": \"\",\n  \"updated\": \"2000-01-01T00:00:00+00:00\",\n"
                "  \"ad\": [],\n  \"categories\": [],\n  \"totals\": {\"files\": 0, \"bytes\": 0}\n}\n");
    }
  }
}

// Valid UTF-8 holding no control character but the line end.
bool plainUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > s.size()) return false;
    if (n == 1 && ((c < 0x20 && c != '\n') || c == 0x7F)) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
    i += n;
  }
  return true;
}

// The page's markup, every tag in order, and its text: a text that made
// or changed a tag would change the markup.
struct PageParts {
  std::string markup, text;
};
PageParts pageParts(const std::string& page) {
  PageParts p;
  bool inTag = false;
  for (char c : page) {
    if (c == '<') inTag = true;
    (inTag ? p.markup : p.text) += c;
    if (c == '>') inTag = false;
  }
  return p;
}

// The data's structure outside its strings, and the strings as written:
// false when a string holds an escape other than \\ and \".
bool dataParts(const std::string& data, std::string* structure, std::string* strings) {
  bool inString = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (!inString) {
      if (c == '"') inString = true;
      *structure += c;
    } else if (c == '\\') {
      if (i + 1 == data.size() || (data[i + 1] != '\\' && data[i + 1] != '"')) return false;
      *strings += data.substr(i++, 2);
    } else if (c == '"') {
      inString = false;
      *structure += c;
    } else {
      *strings += c;
    }
  }
  return !inString;
}

// Every field of the board, each with every hostile text: the page has the
// same markup as with a harmless word there, and in its text every
// ampersand begins a reference; the data has the same structure, and its
// strings escape only what JSON needs; both are plain UTF-8 whatever the
// bytes.
TEST(WebList, HostileTextIsOnlyText) {
  const std::string hostile[] = {
      "<script>document.title='owned'</script>",
      "</td></tr></table><img src=x onerror=alert(1)>",
      "\" onmouseover=\"alert(1)\" x='",
      "Tom & Jerry &amp; &#60; &lt;",
      std::string("\x01\x07\x08\x1B[2J\x7F\r\n\t\0", 11),
      "\x80\x81\x9B\x9F\xC9\xCD\xBB\xE0\xFF",  // C1 positions and box drawing of code page 437
      "\xC3\xA9 \xE2\x80\x8F \xED\xA0\x80",    // UTF-8 and broken UTF-8, as CP437 bytes
      "back\\slash \\\" \\u0000 </script><!--",
  };
  using Field = std::function<std::string&(Board&)>;
  const std::pair<const char*, Field> fields[] = {
      {"BBS name", [](Board& b) -> std::string& { return b.bbsName; }},
      {"ad row", [](Board& b) -> std::string& { return b.ad[1]; }},
      {"directory", [](Board& b) -> std::string& { return b.directory; }},
      {"area code", [](Board& b) -> std::string& { return b.areaCode; }},
      {"category description", [](Board& b) -> std::string& { return b.description; }},
      {"file name", [](Board& b) -> std::string& { return b.fileName; }},
      {"file description", [](Board& b) -> std::string& { return b.fileDescription; }},
  };
  for (const auto& [what, field] : fields) {
    for (const std::string& text : hostile) {
      SCOPED_TRACE(std::string(what) + ": " + text);
      Board plain, bad;
      field(plain) = "harmless";
      field(bad) = text;
      const std::string page = written(Kind::kHtml, bad);
      const PageParts shown = pageParts(page);
      EXPECT_TRUE(plainUtf8(page));
      EXPECT_EQ(shown.markup, pageParts(written(Kind::kHtml, plain)).markup);
      for (size_t at = shown.text.find('&'); at != std::string::npos;
           at = shown.text.find('&', at + 1)) {
        const std::string_view rest = std::string_view(shown.text).substr(at);
        EXPECT_TRUE(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                    rest.starts_with("&gt;") || rest.starts_with("&quot;") ||
                    rest.starts_with("&#39;"))
            << rest.substr(0, 20);
      }
      const std::string data = written(Kind::kJson, bad);
      std::string structure, strings, plainStructure, plainStrings;
      EXPECT_TRUE(plainUtf8(data));
      EXPECT_TRUE(dataParts(data, &structure, &strings)) << data;
      ASSERT_TRUE(dataParts(written(Kind::kJson, plain), &plainStructure, &plainStrings));
      EXPECT_EQ(structure, plainStructure);
    }
  }
}

TEST(WebText, GlyphsAndEscapes) {
  const struct {
    std::string cp437;
    const char* html;
    const char* json;
  } cases[] = {
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;", "a<b>&\\\"'"},
      {"\\", "\\", "\\\\"},
      {std::string("\x01\x1B\x7F\0\r\n", 6), "☺←⌂ ♪◙", "☺←⌂ ♪◙"},
      {"\x82\xC9\xCD\xBB\xFF", "é╔═╗\u00A0", "é╔═╗\u00A0"},
  };
  for (const auto& c : cases) {
    std::string html, json;
    appendWebText(html, c.cp437, WebEscape::kHtml);
    appendWebText(json, c.cp437, WebEscape::kJson);
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(json, c.json);
  }
  EXPECT_EQ(trimBlanks(std::string(" \0 a b \0", 8)), "a b");
}

TEST(WebStamp, IsoWithTheOffset) {
  EXPECT_EQ(isoStamp({{1992, 12, 21}, {21, 5, 9}, -300}), "1992-12-21T21:05:09-05:00");
  EXPECT_EQ(isoStamp({{2027, 1, 2}, {0, 0, 0}, 330}), "2027-01-02T00:00:00+05:30");
  EXPECT_EQ(isoStamp({{2027, 1, 2}, {23, 59, 59}, 0}), "2027-01-02T23:59:59+00:00");
  EXPECT_EQ(isoStamp({{2027, 1, 2}, {1, 2, 3}, -30}), "2027-01-02T01:02:03-00:30");
}

}  // namespace
}  // namespace kel
