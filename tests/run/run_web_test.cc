// The list for the board's web site: the demo board's page and JSON against
// golden files and their checkers (tidy, the JSON Schema), a real browser
// reading the page, and a board of hostile text shown as text only.
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/status_screen.h"
#include "platform/clock.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/demo_board.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kel::testing {
namespace {

const fs::path kGolden = fs::path(KEL_TEST_DATA) / "run" / "golden";
const fs::path kSchema = fs::path(KEL_SOURCE_DIR) / "doc" / "kel_lst-list.schema.json";

// Five hours west of UTC, so that the stamp's offset shows.
class EasternClock : public Clock {
 public:
  LocalMoment now() override { return {{1992, 12, 21}, {21, 5, 30}, -300}; }
};

ExitStatus runWithWebLists(RunReport* report) {
  EasternClock clock;
  RecordingInterpreter commands;
  screen::Screen screen;
  StatusScreen status(screen, nullptr);
  RunEnvironment env{clock, commands, status, nullptr};
  RunOptions options;
  options.html = "MLIST.HTML";
  options.json = "MLIST.JSON";
  return runKelList(options, env, report);
}

bool have(const std::string& program) {
  int status = 0;
  commandOutput("command -v " + program + " >/dev/null", &status);
  return status == 0;
}

// The page as a browser has it once it is loaded: the DOM, serialized.
std::string browserDom(const std::string& page, int* status) {
  const std::string profile = fs::absolute("chromium-profile").string();
  // Chromium's sandbox refuses to start as root.
  const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
  return commandOutput(
      "chromium --headless --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir=" + profile + sandbox + " --dump-dom file://" +
          fs::absolute(page).string() + " 2>/dev/null",
      status);
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Given the demo board, the page and the data match their golden files and
// the list and the bulletin are a plain run's.
TEST(WebLists, DemoBoardAgainstGoldens) {
  ScratchDir dir("web_demo");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", ".", fs::copy_options::recursive);
  RunReport report;
  ASSERT_EQ(runWithWebLists(&report), kExitCompleted) << report.error;
  EXPECT_EQ(report.warnings.texts(), std::vector<std::string>{kDemoCommaCut});
  for (const char* doc : {"MLIST.TXT", "BULLET1.TXT"}) {
    EXPECT_TRUE(readFile(doc) == readFile(kGolden / "demo" / "expected" / doc)) << doc;
  }
  for (const char* doc : {"MLIST.HTML", "MLIST.JSON"}) {
    const fs::path golden = kGolden / "web_demo" / doc;
    if (std::getenv("KEL_UPDATE_GOLDEN")) writeFile(golden, readFile(doc));
    const std::string got = readFile(doc), want = readFile(golden);
    EXPECT_TRUE(got == want) << doc << ": first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin(), want.end())
                                        .first -
                                    got.begin();
  }
}

// The page has no error for tidy's HTML5 checker; the data is JSON and
// holds to its schema.
TEST(WebLists, DemoPageIsValidAndDataMatchesItsSchema) {
  ScratchDir dir("web_valid");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", ".", fs::copy_options::recursive);
  RunReport report;
  ASSERT_EQ(runWithWebLists(&report), kExitCompleted) << report.error;
  int status = 0;
  if (!have("tidy")) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  // Exit status 1 is warnings alone, 2 errors.
  std::string tidy = commandOutput("tidy -e -q MLIST.HTML 2>&1", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tidy;
  commandOutput("python3 -m json.tool MLIST.JSON >/dev/null", &status);
  EXPECT_EQ(status, 0);
  commandOutput("python3 -c 'import jsonschema' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "python3-jsonschema is not installed: the schema is not checked";
  const std::string check =
      "python3 -c 'import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft202012Validator.check_schema(schema)\n"
      "jsonschema.Draft202012Validator(schema, format_checker=jsonschema.FormatChecker())"
      ".validate(json.load(open(sys.argv[2])))' " +
      kSchema.string() + " MLIST.JSON 2>&1";
  std::string out = commandOutput(check, &status);
  EXPECT_EQ(status, 0) << out;
  // And the schema is no formality: data of another shape fails it.
  writeFile("BAD.JSON", readFile("MLIST.JSON").replace(readFile("MLIST.JSON").find("\"date\": \""), 9, "\"date\": \"x"));
  out = commandOutput(check.substr(0, check.size() - std::string(" MLIST.JSON 2>&1").size()) +
                          " BAD.JSON 2>&1",
                      &status);
  EXPECT_NE(status, 0) << out;
}

// A browser reads the demo page as the list has it: every category in the
// index and as a section, every file as a row.
TEST(WebLists, BrowserReadsTheDemoPage) {
  if (!have("chromium")) GTEST_SKIP() << "chromium is not installed: no browser to read the page";
  ScratchDir dir("web_browser");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", ".", fs::copy_options::recursive);
  RunReport report;
  ASSERT_EQ(runWithWebLists(&report), kExitCompleted) << report.error;
  int status = 0;
  const std::string dom = browserDom("MLIST.HTML", &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(dom.find("<title>Harbor Light BBS: Master List of Files, Last Updated Dec 21, 1992 "
                     "at 09:05 PM</title>"),
            std::string::npos)
      << dom.substr(0, 500);
  EXPECT_EQ(occurrences(dom, "<section id=\"c"), 11u);
  EXPECT_EQ(occurrences(dom, "<li><a href=\"#c"), 11u);
  EXPECT_EQ(occurrences(dom, "<tr><td>"), 402u);
  EXPECT_NE(dom.find("<tr><td>ATTRIB38.ARC</td><td>901,805</td><td>1993-03-06</td>"
                     "<td>Change file attributes v3.9</td></tr>"),
            std::string::npos);
  EXPECT_NE(dom.find("402 files, 194,578,806 bytes"), std::string::npos);
}

// Given markup, quotes, ampersands, control bytes and code page 437's high
// bytes in the BBS name, the ad, a category's fields and a file's line, the
// page and the data show them as text: the browser's DOM holds no element
// they would make, its title is the page's own, and the data holds them as
// strings.
TEST(WebLists, HostileTextRunsNothing) {
  ScratchDir dir("web_hostile");
  fs::copy(fs::path(KEL_SOURCE_DIR) / "examples" / "demo", ".", fs::copy_options::recursive);
  const std::string script = "<script>document.title='owned'</script>";
  const std::string image = "<img src=x onerror=\"document.body.id='owned'\">";
  std::string cfg = readFile("kel_lst.cfg");
  cfg.replace(0, cfg.find("\r\n"), script + " & \"Q\"");
  writeFile("kel_lst.cfg", cfg);
  writeFile("AD.TXT", "</pre>" + script + "\x01\x1B[2J\x9B\xC9\r\n" + image + "\r\n");
  writeFile("CATS.DAT", readFile("CATS.DAT") + "\"EV<b>IL\",\"E<V\",\"" + image + " & </td>\"\r\n");
  auto line = [](std::string text) {
    text.resize(77, ' ');
    return text + "E<V\r\n";
  };
  std::string kel = readFile("KEL2.DAT");
  kel += line("<i>X</i>.ZIP    12345  01-02-93  " + script);
  kel += line("</td>'\".ARC      -1  no date  " + image);
  kel += line("CTRL\x01\x7F.ZIP      1  01-02-93  \x07\x08\x1B[31m\x80\x9F\xFF&amp;");
  writeFile("KEL2.DAT", kel);
  RunReport report;
  ASSERT_EQ(runWithWebLists(&report), kExitCompleted) << report.error;

  const std::string page = readFile("MLIST.HTML");
  EXPECT_EQ(occurrences(page, "<script"), 0u);
  EXPECT_EQ(occurrences(page, "<img"), 0u);
  EXPECT_EQ(occurrences(page, "<i>"), 0u);
  EXPECT_EQ(occurrences(page, "<b>"), 0u);
  EXPECT_NE(page.find("&lt;i&gt;X&lt;/i&gt;.ZIP"), std::string::npos);
  EXPECT_NE(page.find("\u263A\u2190[2J\u00A2\u2554"), std::string::npos);  // ☺←[2J¢╔
  EXPECT_NE(page.find("\u2022\u25D8\u2190[31m\u00C7\u0192\u00A0&amp;amp;"), std::string::npos);

  int status = 0;
  commandOutput("python3 -m json.tool MLIST.JSON >/dev/null", &status);
  EXPECT_EQ(status, 0);
  const std::string data = readFile("MLIST.JSON");
  EXPECT_NE(data.find("{\"directory\": \"EV<b>IL\", \"area_code\": \"E<V\", \"description\": "
                      "\"<img src=x onerror=\\\"document.body.id='owned'\\\"> & </td>\""),
            std::string::npos);
  EXPECT_NE(data.find("{\"name\": \"</td>'\\\".ARC\", \"size\": -1, \"date\": null, "
                      "\"description\": \"no date  <img"),
            std::string::npos);

  if (have("tidy")) {
    std::string tidy = commandOutput("tidy -e -q MLIST.HTML 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << tidy;
  }
  if (!have("chromium")) GTEST_SKIP() << "chromium is not installed: no browser to read the page";
  const std::string dom = browserDom("MLIST.HTML", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(occurrences(dom, "owned'</script>"), 0u);
  EXPECT_EQ(occurrences(dom, "<img"), 0u);
  EXPECT_EQ(occurrences(dom, "id=\"owned\""), 0u);
  EXPECT_NE(dom.find("<title>&lt;script&gt;document.title='owned'&lt;/script&gt; &amp; \"Q\": "
                     "Master List of Files"),
            std::string::npos)
      << dom.substr(0, 600);
  EXPECT_NE(dom.find("<td>&lt;i&gt;X&lt;/i&gt;.ZIP</td>"), std::string::npos);
  EXPECT_EQ(occurrences(dom, "<section id=\"c"), 12u);
}

}  // namespace
}  // namespace kel::testing
