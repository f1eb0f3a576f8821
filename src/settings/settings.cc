#include "settings/settings.h"

#include "platform/dos_text.h"

namespace kel {

namespace {

// Reads are taken in pieces of this size and joined, so that a line of any
// length stays one setting: a long path must not push every later setting
// down a place.
constexpr size_t kReadLimit = 79;

}  // namespace

std::string fileNameOf(std::string_view workingCopy) {
  size_t end = workingCopy.size();
  while (end > 0 && workingCopy[end - 1] == ' ') --end;
  return std::string(workingCopy.substr(0, end));
}

std::string settingPlace(Settings::Line line) {
  static constexpr const char* kNames[Settings::kPlaceCount] = {
      "BBS name",        "Category File",    "KEL file", "Directory Text File",
      "compressed file", "compression type", "delete text file",
      "bulletin",        "BBS ad",           "tenth line",
  };
  return "kel_lst.cfg line " + std::to_string(line + 1) + " (" + kNames[line] + ")";
}

std::string Settings::fileName(Line line) const { return fileNameOf(copies_[line]); }

void Settings::setAnswer(Line line, std::string_view answer) { stored_[line].assign(answer); }

void Settings::makeDerivedValues() {
  for (int i = 0; i < kPlaceCount; ++i) copies_[i].clear();
  for (Line line : {kBbsName, kCategoryFilePath, kKelFilePath, kDirectoryTextFilePath,
                    kCompressedFilePath, kBulletinPath}) {
    const std::string& text = stored_[line];
    if (!text.empty()) {
      copies_[line].assign(text, 0, text.size() - 1);
      copies_[line].push_back(' ');
    }
  }
  if (bbsAdUsed()) {
    const std::string& text = stored_[kBbsAdPath];
    copies_[kBbsAdPath].assign(text, 0, text.size() - 1);
    copies_[kBbsAdPath].push_back(' ');
  }
  if (!stored_[kCompressionType].empty()) copies_[kCompressionType].assign(1, stored_[kCompressionType][0]);
  deleteAnswer_ = stored_[kDeleteTextFile].empty() ? '\0' : stored_[kDeleteTextFile][0];
}

bool loadSettings(DosReader& in, Settings& out, std::string* err) {
  char piece[kReadLimit + 1];
  for (std::string& place : out.stored_) place.clear();

  bool atEnd = false;
  for (int i = 0; i < Settings::kPlaceCount && !atEnd; ++i) {
    std::string& place = out.stored_[i];
    for (;;) {
      LineRead r = in.readLine(piece, kReadLimit);
      place.append(piece, r.length);
      if (r.reachedEnd) {
        // A last line without line end is still a setting.
        if (!place.empty()) place.push_back('\n');
        atEnd = true;
        break;
      }
      if (r.length == 0 || piece[r.length - 1] == '\n') break;
    }
  }

  bool ok = in.error().empty();
  if (!ok && err) *err = in.error();
  in.close();
  out.makeDerivedValues();
  return ok;
}

}  // namespace kel
