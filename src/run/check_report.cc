#include "run/check_report.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "documents/bulletin.h"
#include "text/message_text.h"

namespace kel {

namespace {

constexpr size_t kReportWidth = 79;
// Every list is cut to this many lines (or items of a wrapped list), the
// rest counted: a board of a thousand names still gets a page a sysop reads.
constexpr size_t kShownLines = 20;
constexpr size_t kShownItems = 40;
// A group of names equal on the bulletin shows this many at most.
constexpr size_t kNamesInALine = 3;

std::string andMore(int64_t n) { return "and " + std::string(CountText(n).view()) + " more"; }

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

// The first `shown` items and "and N more" for the rest.
std::vector<std::string> capped(std::vector<std::string> items, size_t shown) {
  if (items.size() <= shown) return items;
  const int64_t more = static_cast<int64_t>(items.size() - shown);
  items.resize(shown);
  items.push_back(andMore(more));
  return items;
}

// How many of `lines` (in order) the first `runs` runs of lineRuns hold.
int64_t linesInRuns(const std::vector<int>& lines, size_t runs) {
  size_t i = 0;
  for (size_t r = 0; r < runs && i < lines.size(); ++r) {
    ++i;
    while (i < lines.size() && lines[i] == lines[i - 1] + 1) ++i;
  }
  return static_cast<int64_t>(i);
}

// A group of names equal on the bulletin on one line: the name shown, the
// count and the first line, then the first names (at most kNamesInALine,
// and as many as fit in 79 columns, at least one) and "and N more".
std::string summedUp(const CheckFindings::SameBulletinName& same) {
  const std::vector<std::string>& names = same.dirNames;
  std::string line = escapeControls("  " + quoteName(same.shown) + ": " +
                                    count(static_cast<int64_t>(names.size()), "name", "names") +
                                    " from line " + std::to_string(same.firstLine) + ":");
  size_t shown = 0;
  while (shown < names.size() && shown < kNamesInALine) {
    const std::string name = escapeControls(quoteName(names[shown]));
    const int64_t rest = static_cast<int64_t>(names.size() - shown - 1);
    const size_t width = line.size() + 2 + name.size() + (rest > 0 ? 2 + andMore(rest).size() : 0);
    if (shown > 0 && width > kReportWidth) break;
    line += (shown > 0 ? ", " : " ") + name;
    ++shown;
  }
  if (shown < names.size()) line += ", " + andMore(static_cast<int64_t>(names.size() - shown));
  return line + "\n";
}

std::string absolute(const std::string& name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}

}  // namespace

void listSettings(const Settings& settings, CheckFindings* f) {
  for (int i = 0; i < Settings::kSettingCount; ++i) {
    const auto line = static_cast<Settings::Line>(i);
    std::string value = settings.storedText(line);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    f->settings.push_back({settingPlace(line), value, ""});
  }
}

void listResolvedNames(const Settings& settings, const BoardFiles& files, CheckFindings* f) {
  const std::string archive = files.archive.used() ? files.archive.name : files.compressed;
  for (CheckFindings::Setting& s : f->settings) {
    const std::string* file = nullptr;
    if (s.place == settingPlace(Settings::kCategoryFilePath)) file = &files.categoryFile;
    if (s.place == settingPlace(Settings::kKelFilePath)) file = &files.kelFile;
    if (s.place == settingPlace(Settings::kDirectoryTextFilePath)) file = &files.list.name;
    if (s.place == settingPlace(Settings::kCompressedFilePath)) file = &archive;
    if (s.place == settingPlace(Settings::kBulletinPath)) file = &files.bulletin.name;
    if (s.place == settingPlace(Settings::kBbsAdPath) && settings.bbsAdUsed()) file = &files.bbsAd;
    if (file) s.resolved = absolute(*file);
  }
  // The command line's documents after the settings' (the list and the
  // bulletin come first).
  const std::vector<const OutputFile*> docs = files.documents();
  for (size_t i = 2; i < docs.size(); ++i) {
    f->settings.push_back({docs[i]->origin, docs[i]->name, absolute(docs[i]->name)});
  }
}

void listInputs(const std::string& categoryFile, const BoardInputs& inputs, CheckFindings* f) {
  const CategoryFileRead& categories = inputs.categories;
  const CategoryRecords& records = inputs.records;
  f->categoryFile = categoryFile;
  for (const KelReader::FileRead& r : inputs.kel.filesRead()) {
    f->chain.push_back({r.name, absolute(r.path), r.records});
  }
  const std::vector<CategoryEntry>& entries = categories.entries;
  f->categories = static_cast<int64_t>(entries.size());
  std::vector<std::pair<int, std::string>> dirNames;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Tally& t = records.tally(i);
    f->totals.files += t.files;
    f->totals.bytes += t.bytes;
    const int line = categories.entryLines[i];
    dirNames.emplace_back(line, entries[i].dirName);
    if (categories.entryCut[i]) {
      f->cutDescriptions.push_back({line, entries[i].dirName, entries[i].description});
    }
  }
  f->sameBulletinNames = sameBulletinNames(dirNames);
  f->orphanLines = records.orphanLines();
  f->orphanCodes = records.everyOrphanCode();
  f->skippedLines = categories.skippedLines;
  f->skippedCount = categories.skippedCount;
  f->unterminatedLine = categories.unterminatedLine;
}

std::vector<CheckFindings::SameBulletinName> sameBulletinNames(
    const std::vector<std::pair<int, std::string>>& dirNames) {
  // By the name as the bulletin shows it, in the order first seen.
  std::map<std::string, size_t> index;
  std::vector<std::vector<const std::pair<int, std::string>*>> groups;
  std::vector<std::string> shown;
  for (const auto& entry : dirNames) {
    std::string cut = entry.second.substr(0, kBulletinDirNameWidth);
    auto [it, added] = index.emplace(cut, groups.size());
    if (added) {
      groups.emplace_back();
      shown.push_back(cut);
    }
    groups[it->second].push_back(&entry);
  }
  std::vector<CheckFindings::SameBulletinName> same;
  for (size_t g = 0; g < groups.size(); ++g) {
    bool differ = false;
    for (const auto* e : groups[g]) differ = differ || e->second != groups[g][0]->second;
    if (!differ) continue;
    CheckFindings::SameBulletinName s{shown[g], {}, groups[g][0]->first};
    for (const auto* e : groups[g]) s.dirNames.push_back(e->second);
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
    for (size_t i = 0; i < f.chain.size() && i < kShownLines; ++i) {
      const CheckFindings::ChainFile& c = f.chain[i];
      line("  " + quoteName(c.name) + " -> " + c.path + ": " +
           count(c.records, "record", "records"));
    }
    if (f.chain.size() > kShownLines) {
      line("  " + andMore(static_cast<int64_t>(f.chain.size() - kShownLines)));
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
      out += wrapped("  by area code:",
                     capped(std::move(codes), kShownItems));
    }
    const int64_t skipped = f.skippedCount + (f.unterminatedLine > 0 ? 1 : 0);
    line("Category File lines skipped: " +
         (skipped == 0 ? std::string("none") : std::string(CountText(skipped).view())));
    if (f.skippedCount > 0) {
      std::vector<std::string> runs = lineRuns(f.skippedLines);
      // The lines beyond the runs shown are counted, and so are those the
      // findings did not keep.
      const int64_t listed = linesInRuns(f.skippedLines, kShownItems);
      runs.resize(std::min(runs.size(), kShownItems));
      if (f.skippedCount > listed) runs.push_back(andMore(f.skippedCount - listed));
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
    for (size_t i = 0; i < f.cutDescriptions.size() && i < kShownLines; ++i) {
      const CheckFindings::CutDescription& c = f.cutDescriptions[i];
      line("  " + quoteName(f.categoryFile) + " line " + std::to_string(c.line) + ", " +
           quoteName(c.dirName) + ": listed as " + quoteName(c.description));
    }
    if (f.cutDescriptions.size() > kShownLines) {
      line("  " + andMore(static_cast<int64_t>(f.cutDescriptions.size() - kShownLines)));
    }
    line("Bulletin names equal once cut to " + std::to_string(kBulletinDirNameWidth) +
         " characters: " +
         (f.sameBulletinNames.empty() ? std::string("none")
                                      : std::to_string(f.sameBulletinNames.size())));
    // The largest groups first: on a real board one group of hundreds
    // (a collection's volumes) is the one a sysop has to see.
    std::vector<const CheckFindings::SameBulletinName*> groups;
    for (const auto& g : f.sameBulletinNames) groups.push_back(&g);
    std::stable_sort(groups.begin(), groups.end(), [](const auto* a, const auto* b) {
      return a->dirNames.size() > b->dirNames.size();
    });
    for (size_t i = 0; i < groups.size() && i < kShownLines; ++i) out += summedUp(*groups[i]);
    if (f.sameBulletinNames.size() > kShownLines) {
      line("  " + andMore(static_cast<int64_t>(f.sameBulletinNames.size() - kShownLines)));
    }
  }
  line("Warnings: " + (f.warnings.empty() ? std::string("none") : std::to_string(f.warnings.size())));
  for (const Warning& w : f.warnings) out += messageLine("warning: ", w.text);
  if (!f.error.empty()) {
    out += messageLine("", f.error);
    line("Result: a run would fail");
  } else if (checkFailed(f)) {
    line("Result: a run would complete, with warnings");
  } else {
    line("Result: a run would complete without a warning");
  }
  return out;
}

bool checkFailed(const CheckFindings& f) {
  return !f.error.empty() || f.warnings.countedForStrict() > 0;
}

}  // namespace kel
