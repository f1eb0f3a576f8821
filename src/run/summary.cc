/*
 * Turns the outcome of a run into text. summarise fills a RunSummary from the finished EndOfRun,
 * looking on the disk for each document, and summaryLine renders that struct as one line, leaving
 * out the parts whose strings are empty. categoryDoneLine works straight from its arguments. Both
 * lines word their counts through countsText, so the singular forms agree.
 */
#include "run/summary.h"

#include <optional>

#include "packaging/archiver.h"
#include "platform/file_ops.h"

namespace kel {

namespace {

// "1 file, 1,234 bytes".
std::string countsText(const Tally& t) {
  std::string text(CountText(t.files).view());
  text += t.files == 1 ? " file, " : " files, ";
  text += CountText(t.bytes).view();
  return text + (t.bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::string summaryLine(const RunSummary& s) {
  std::string line = std::to_string(s.categories) + (s.categories == 1 ? " category, " : " categories, ");
  line += countsText(s.totals);
  for (size_t i = 0; i < s.written.size(); ++i) line += (i == 0 ? "; wrote " : ", ") + s.written[i];
  if (!s.compressedFile.empty()) line += "; compressed " + s.compressedFile + " with " + s.archiver;
  if (!s.deletedText.empty()) line += " (" + s.deletedText + " deleted)";
  return line;
}

void summarise(EndOfRun& end, const Settings& settings, int64_t categories, const Tally& totals,
               RunSummary* summary) {
  summary->categories = categories;
  summary->totals = totals;
  summary->written.clear();
  for (const PendingDocument* doc : end.documents()) {
    if (fileExists(doc->target)) {
      summary->written.push_back(doc->target);
    } else if (doc == &end.list) {
      // Only the list's absence is told as a deletion; another missing document is just left out
      // of `written`.
      summary->deletedText = doc->target;
    }
  }
  std::optional<std::string> command =
      archiverCommand(end.compressionLetter, end.compressedFileCopy, end.directoryTextCopy);
  if (command) {
    // Keeps the program name alone: "pkzip -a X" gives "pkzip". Without a blank, find returns npos
    // and the whole command is taken.
    summary->archiver = command->substr(0, command->find(' '));
    summary->compressedFile = settings.fileName(Settings::kCompressedFilePath);
  }
}

std::string categoryDoneLine(int64_t done, size_t categories, const CategoryEntry& entry,
                             const Tally& listed) {
  std::string line = std::to_string(done);
  line += "/" + std::to_string(categories);
  line += std::string(" ") + entry.dirName + ": ";
  return line + countsText(listed);
}

}  // namespace kel
