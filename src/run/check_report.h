// What --check found, and the report it prints: the settings and the files
// they name, the database's chain, the totals a run would give, the lines a
// run would leave out or cut, and every warning or error of a run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "documents/count_format.h"
#include "run/board_files.h"
#include "run/inputs.h"
#include "settings/settings.h"
#include "text/warnings.h"

namespace kel {

struct CheckFindings {
  struct Setting {
    std::string place;     // "kel_lst.cfg line 2 (Category File)"
    std::string value;     // as written
    std::string resolved;  // the file it names, or empty when it names none
  };
  struct ChainFile {
    std::string name;  // as the run names it
    std::string path;  // the file it resolves to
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
    std::vector<std::string> dirNames;  // in Category File order
    int firstLine = 0;                  // the Category File line of the first
  };

  std::string directory;  // the board's directory
  std::string categoryFile;
  std::vector<Setting> settings;  // empty when kel_lst.cfg could not be read
  std::vector<ChainFile> chain;   // the KEL file first
  bool inputsRead = false;        // the totals below were made
  int64_t categories = 0;
  Tally totals;
  int64_t orphanLines = 0;
  // Every area code of no category (escaped) with its lines, in order of coming.
  std::vector<std::pair<std::string, int64_t>> orphanCodes;
  // The Category File lines skipped for want of their fields (the first
  // 100,000 of them by number), and the last line when it has no line end
  // (0 when it has one).
  int64_t skippedCount = 0;
  std::vector<int> skippedLines;
  int unterminatedLine = 0;
  std::vector<CutDescription> cutDescriptions;
  std::vector<SameBulletinName> sameBulletinNames;
  Warnings warnings;
  std::string error;  // why a run would fail, or empty
};

// The report as lines of text, control bytes of the board's texts escaped;
// lists of codes and line numbers wrapped at 79 columns, each group of names
// equal on the bulletin summed up on one line, and every list cut short
// with "and N more".
std::string checkReportText(const CheckFindings& findings);

// The directory names (with their Category File lines, in order) that become
// one once cut to the bulletin's width, while different in full.
std::vector<CheckFindings::SameBulletinName> sameBulletinNames(
    const std::vector<std::pair<int, std::string>>& dirNames);

// Line numbers in order as runs: "12, 15-17, 20".
std::vector<std::string> lineRuns(const std::vector<int>& lines);

// Each setting as written; then, once the names are resolved, the file each
// file setting names (for the compressed file, the archive its archiver
// makes).
void listSettings(const Settings& settings, CheckFindings* findings);
void listResolvedNames(const Settings& settings, const BoardFiles& files, CheckFindings* findings);

// What the one read of the inputs found: the chain, the totals the
// bulletin would show, and what the Category File's lines lose on the way
// to the documents.
void listInputs(const std::string& categoryFile, const BoardInputs& inputs,
                CheckFindings* findings);

// Whether a run would fail, or warn as --strict counts warnings: --check's
// exit status and its Result line.
bool checkFailed(const CheckFindings& findings);

}  // namespace kel
