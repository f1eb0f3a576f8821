// What --check found, and the report it prints: the settings and the files
// they name, the database's chain, the totals a run would give, the lines a
// run would leave out or cut, and every warning or error of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/count_format.h"

namespace kel {

struct CheckFindings {
  struct Setting {
    std::string place;     // "kel_lst.cfg line 2 (Category File)"
    std::string value;     // as written
    std::string resolved;  // the file it names, or empty when it names none
  };
  struct ChainFile {
    std::string name;
    int64_t records = 0;
  };
  // A category line whose description lost its start at a comma.
  struct CutDescription {
    int line = 0;
    std::string dirName, description;
  };
  // Directory names that are one on the bulletin, cut to its width.
  struct SameBulletinName {
    std::string shown;
    std::vector<std::string> dirNames;  // "NAME (line N)"
  };

  std::string directory;  // the board's directory
  std::string categoryFile;
  std::vector<Setting> settings;  // empty when kel_lst.cfg could not be read
  std::vector<ChainFile> chain;   // the KEL file first
  bool inputsRead = false;        // the totals below were made
  int64_t categories = 0;
  Tally totals;
  int64_t orphanLines = 0;
  std::string orphanCodes;  // "ZZZ (3), AB1 (1)"
  int64_t skippedLines = 0;
  std::vector<CutDescription> cutDescriptions;
  std::vector<SameBulletinName> sameBulletinNames;
  std::vector<std::string> warnings;
  std::string error;  // why a run would fail, or empty
};

// The report as lines of text, control bytes of the board's texts escaped.
std::string checkReportText(const CheckFindings& findings);

// The directory names (with their Category File lines, in order) that become
// one once cut to the bulletin's width, while different in full.
std::vector<CheckFindings::SameBulletinName> sameBulletinNames(
    const std::vector<std::pair<int, std::string>>& dirNames);

}  // namespace kel
