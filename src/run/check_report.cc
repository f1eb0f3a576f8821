#include "run/check_report.h"

#include <map>

#include "documents/bulletin.h"
#include "text/message_text.h"

namespace kel {

namespace {

std::string count(int64_t n, const char* one, const char* many) {
  return std::string(CountText(n).view()) + " " + (n == 1 ? one : many);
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
    CheckFindings::SameBulletinName s{shown[g], {}};
    for (const auto* e : groups[g]) {
      s.dirNames.push_back(quoteName(e->second) + " (line " + std::to_string(e->first) + ")");
    }
    same.push_back(std::move(s));
  }
  return same;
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
    for (const CheckFindings::ChainFile& c : f.chain) {
      line("  " + quoteName(c.name) + ": " + count(c.records, "record", "records"));
    }
    line("Totals: " + count(f.categories, "category", "categories") + ", " +
         count(f.totals.files, "file", "files") + ", " + count(f.totals.bytes, "byte", "bytes"));
    line("KEL lines in no category: " +
         (f.orphanLines == 0 ? std::string("none") : CountText(f.orphanLines).c_str() +
                                                         std::string(", by area code: ") +
                                                         f.orphanCodes));
    line("Category File lines skipped: " +
         (f.skippedLines == 0 ? std::string("none") : std::string(CountText(f.skippedLines).view())));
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
      std::string names;
      for (const std::string& n : s.dirNames) names += (names.empty() ? "" : ", ") + n;
      line("  " + quoteName(s.shown) + ": " + names);
    }
  }
  line("Warnings: " + (f.warnings.empty() ? std::string("none") : std::to_string(f.warnings.size())));
  for (const std::string& w : f.warnings) out += messageLine("warning: ", w);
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
