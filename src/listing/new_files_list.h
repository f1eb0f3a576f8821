// The new-files list: a second list beside the master list, laid out as it
// is (header box, ad, category boxes, file lines, totals box), holding only
// the files dated on or after a given day. Categories without such a file
// are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/count_format.h"
#include "documents/directory_text_file.h"
#include "input/file_dates.h"
#include "platform/clock.h"
#include "platform/dos_text.h"

namespace kel {

// "New Files since Dec 21, 1992", the list's title.
std::string newFilesTitle(const LocalDate& since);

// The one warning for the `n` file lines the list left out for want of a
// readable date.
std::string undatedWarning(int64_t n);

class NewFilesList {
 public:
  // The lines go to `out`, which the caller has opened and closes; messages
  // name the list `name`.
  NewFilesList(DosWriter& out, std::string name, const LocalDate& since);

  // As DirectoryTextFile's, with the list's own title; an ad left out is
  // told as left out of this list.
  bool writeListHeader(std::string_view bbsName, std::string_view updateStamp, std::string* err);
  bool copyBbsAd(const std::string& path, Warnings& warnings, std::string* err);

  // The category's new files from its sorted work file, in its order: the
  // box and the lines when there is one, nothing otherwise. False with the
  // whole message when the work file cannot be read or the list written.
  bool addCategory(std::string_view description, const std::string& newFilPath,
                   std::string* err);

  // The totals box with the new files' counts.
  bool writeListTotals(std::string* err);

  // File lines left out because they hold no readable date.
  int64_t undated() const { return undated_; }

 private:
  bool isNew(std::string_view line) const;

  DirectoryTextFile list_;
  LocalDate since_;
  DosReader reader_;
  Tally totals_;
  int64_t undated_ = 0;
};

}  // namespace kel
