// The night's documents as they are written: the master list (and its
// UTF-8 copy), the bulletin, the new-files list and the web lists, each
// into a temporary beside last night's, named in the journal. The end of
// the run (EndOfRun) holds them; this writes their headings and totals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/directory_text_file.h"
#include "documents/utf8_copy.h"
#include "documents/web_list.h"
#include "listing/new_files_list.h"
#include "packaging/finish_run.h"
#include "platform/clock.h"
#include "platform/journal.h"
#include "run/board_files.h"
#include "run/inputs.h"
#include "settings/settings.h"
#include "text/warnings.h"

namespace kel {

class NightDocuments {
 public:
  explicit NightDocuments(EndOfRun& end) : end_(end) {}
  NightDocuments(const NightDocuments&) = delete;
  NightDocuments& operator=(const NightDocuments&) = delete;

  // Starts every document `files` names, in the order they are made; the
  // new-files list (when asked for) lists the files from `newSince` on.
  bool start(const BoardFiles& files, Journal& journal, const std::optional<LocalDate>& newSince,
             std::string* err);

  // Each document's heading: the BBS name and the update stamp of `now`,
  // the ad (a left-out ad told in `warnings`), and the web lists' index of
  // the categories `inputs` read.
  bool writeHeadings(const Settings& settings, const BoardFiles& files, const LocalMoment& now,
                     const BoardInputs& inputs, Warnings* warnings, std::string* err);

  // A category's new files, from the work file `newFile` its pass sorted.
  bool addNewFiles(const CategoryEntry& entry, const std::string& newFile, std::string* err);

  // Each document's totals of `bbsTally`; the lines the new-files list left
  // out for want of a date told in `warnings`.
  bool writeTotals(const Tally& bbsTally, Warnings* warnings, std::string* err);

  DirectoryTextFile& list() { return *list_; }
  const std::vector<WebList*>& web() const { return web_; }
  bool listsNewFiles() const { return newList_.has_value(); }

 private:
  EndOfRun& end_;
  std::optional<DirectoryTextFile> list_;  // made once the list's name is known
  Utf8Copy utf8_{end_.utf8Copy.writer};
  std::optional<NewFilesList> newList_;
  std::optional<HtmlList> html_;
  std::optional<JsonList> json_;
  std::vector<WebList*> web_;  // those of them asked for
};

}  // namespace kel
