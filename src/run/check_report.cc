/*
 * Builds the text that --check prints, and condenses long lists for it. checkReportText() fills
 * one string from top to bottom: the settings, then the totals and lists if the inputs were read,
 * and last the warnings and the result. Single lines go through its local line() and long lists
 * through wrapped(), both of which escape their text. sameBulletinNames() produces entries of the
 * kind the findings carry, while lineRuns() shortens the skipped line numbers during the printing
 * itself.
 */
#include "run/check_report.h"

#include <map>

#include "documents/bulletin.h"
#include "text/message_text.h"

namespace kel {

namespace {

constexpr size_t kReportWidth = 79;

std::string count(int64_t n, const char* one, const char* many) {
  return std::string(CountText(n).view()) + " " + (n == 1 ? one : many);
}

// `head` then the items parted by ", ", in lines of up to 79 columns (an
// item wider than that on a line of its own), the further lines indented
// four columns: a list of a few hundred names stays readable and within
// the line length a mail may carry.
std::string wrapped(const std::string& head, const std::vector<std::string>& items) {
  std::string out, line = escapeControls(head);
  bool itemOnLine = false;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string item = escapeControls(items[i]) + (i + 1 < items.size() ? "," : "");
    // The 1 is the space before the item: a line of 60 takes an item of 18 (79 in all) but not one
    // of 19. The comma is already part of the item, so it counts too. The first item stays beside
    // the head whatever its width.
    if (itemOnLine && line.size() + 1 + item.size() > kReportWidth) {
      out += line + "\n";
      // Three spaces, as the separator added below makes the fourth.
      line = "   ";
    }
    line += " " + item;
    itemOnLine = true;
  }
  return out + line + "\n";
}

}  // namespace

std::vector<CheckFindings::SameBulletinName> sameBulletinNames(
    const std::vector<std::pair<int, std::string>>& dirNames) {
  // By the name as the bulletin shows it, in the order first seen.
  std::map<std::string, size_t> index;
  std::vector<std::vector<const std::pair<int, std::string>*>> groups;
  std::vector<std::string> shown;
  for (const auto& entry : dirNames) {
    std::string cut = entry.second.substr(0, kBulletinDirNameWidth);
    // groups.size() is the index the new group is about to get, so index, groups and shown must
    // grow together. For a cut name seen before, emplace changes nothing and returns the existing
    // entry.
    auto [it, added] = index.emplace(cut, groups.size());
    if (added) {
      groups.emplace_back();
      shown.push_back(cut);
    }
    // Points into dirNames, which stays unchanged for the whole call.
    groups[it->second].push_back(&entry);
  }
  std::vector<CheckFindings::SameBulletinName> same;
  for (size_t g = 0; g < groups.size(); ++g) {
    // The same full name repeated is no clash. One differing name is enough to report the group,
    // and then every entry in it is listed, repeats included.
    bool differ = false;
    for (const auto* e : groups[g]) differ = differ || e->second != groups[g][0]->second;
    if (!differ) continue;
    CheckFindings::SameBulletinName s{shown[g], {}};
    for (const auto* e : groups[g]) {
      s.dirNames.push_back(quoteName(e->second) + " (line " + std::to_string(e->first) + ")");
    }
    same.push_back(std::move(s));
  }
  return same;
}

std::vector<std::string> lineRuns(const std::vector<int>& lines) {
  std::vector<std::string> runs;
  for (size_t i = 0; i < lines.size();) {
    // j moves to the last number of the run: 3, 4, 9 gives "3-4" and "9". A repeated number does
    // not continue a run, so 5, 5 gives "5" twice.
    size_t j = i;
    while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1) ++j;
    runs.push_back(std::to_string(lines[i]) + (j > i ? "-" + std::to_string(lines[j]) : ""));
    i = j + 1;
  }
  return runs;
}

std::string checkReportText(const CheckFindings& f) {
  std::string out;
  // The line end is added after escaping, so that it stays a real one. Text from wrapped() is
  // already escaped and ended, and is therefore appended to out directly.
  auto line = [&](const std::string& text) { out += escapeControls(text) + "\n"; };

  line("Board directory: " + f.directory);
  for (const CheckFindings::Setting& s : f.settings) {
    line(s.place + ": " + quoteName(s.value) + (s.resolved.empty() ? "" : " -> " + s.resolved));
  }
  if (f.inputsRead) {
    int64_t records = 0;
    for (const CheckFindings::ChainFile& c : f.chain) records += c.records;
    line("KEL file chain: " + count(static_cast<int64_t>(f.chain.size()), "file", "files") + ", " +
         count(records, "record", "records"));
    for (const CheckFindings::ChainFile& c : f.chain) {
      line("  " + quoteName(c.name) + " -> " + c.path + ": " +
           count(c.records, "record", "records"));
    }
    line("Totals: " + count(f.categories, "category", "categories") + ", " +
         count(f.totals.files, "file", "files") + ", " + count(f.totals.bytes, "byte", "bytes"));
    line("KEL lines in no category: " +
         (f.orphanLines == 0 ? std::string("none") : std::string(CountText(f.orphanLines).view())));
    if (!f.orphanCodes.empty()) {
      std::vector<std::string> codes;
      for (const auto& [code, lines] : f.orphanCodes) {
        codes.push_back(code + " (" + std::string(CountText(lines).view()) + ")");
      }
      out += wrapped("  by area code:", codes);
    }
    const int64_t skipped = f.skippedCount + (f.unterminatedLine > 0 ? 1 : 0);
    line("Category File lines skipped: " +
         (skipped == 0 ? std::string("none") : std::string(CountText(skipped).view())));
    if (f.skippedCount > 0) {
      std::vector<std::string> runs = lineRuns(f.skippedLines);
      // The stored numbers may be fewer than the count: 100,005 skipped with 100,000 stored leaves
      // 5 for the closing item.
      if (const int64_t more = f.skippedCount - static_cast<int64_t>(f.skippedLines.size());
          more > 0) {
        runs.push_back("and " + std::string(CountText(more).view()) + " more");
      }
      out += wrapped(
          "  " + quoteName(f.categoryFile) +
              (f.skippedCount == 1 ? " line without its fields:" : " lines without their fields:"),
          runs);
    }
    if (f.unterminatedLine > 0) {
      line("  " + quoteName(f.categoryFile) + " line " + std::to_string(f.unterminatedLine) +
           ": the last line, with no line end");
    }
    line("Descriptions cut at a comma: " +
         (f.cutDescriptions.empty() ? std::string("none")
                                    : std::to_string(f.cutDescriptions.size())));
    for (const CheckFindings::CutDescription& c : f.cutDescriptions) {
      line("  " + quoteName(f.categoryFile) + " line " + std::to_string(c.line) + ", " +
           quoteName(c.dirName) + ": listed as " + quoteName(c.description));
    }
    line("Bulletin names equal once cut to " + std::to_string(kBulletinDirNameWidth) +
         " characters: " +
         (f.sameBulletinNames.empty() ? std::string("none")
                                      : std::to_string(f.sameBulletinNames.size())));
    for (const CheckFindings::SameBulletinName& s : f.sameBulletinNames) {
      out += wrapped("  " + quoteName(s.shown) + ":", s.dirNames);
    }
  }
  line("Warnings: " + (f.warnings.empty() ? std::string("none") : std::to_string(f.warnings.size())));
  for (const std::string& w : f.warnings) out += messageLine("warning: ", w);
  // An error decides the result even when there are warnings as well, so it is tested first.
  if (!f.error.empty()) {
    out += messageLine("", f.error);
    line("Result: a run would fail");
  } else if (!f.warnings.empty()) {
    line("Result: a run would complete, with warnings");
  } else {
    line("Result: a run would complete without a warning");
  }
  return out;
}

}  // namespace kel
