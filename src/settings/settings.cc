#include "settings/settings.h"

#include "platform/dos_text.h"
#include "text/message_text.h"

namespace kel {

namespace {

// Reads are taken in pieces of this size and joined, so that a line of any
// length stays one setting: a long path must not push every later setting
// down a place.
constexpr size_t kReadLimit = 79;

constexpr const char* kSettingNames[Settings::kPlaceCount] = {
    "BBS name",        "Category File",    "KEL file", "Directory Text File",
    "compressed file", "compression type", "delete text file",
    "bulletin",        "BBS ad",           "tenth line",
};

}  // namespace

std::string fileNameOf(std::string_view workingCopy) {
  size_t end = workingCopy.size();
  while (end > 0 && workingCopy[end - 1] == ' ') --end;
  return std::string(workingCopy.substr(0, end));
}

std::string settingPlace(Settings::Line line) {
  return "kel_lst.cfg line " + std::to_string(line + 1) + " (" + kSettingNames[line] + ")";
}

std::string Settings::fileName(Line line) const { return fileNameOf(copies_[line]); }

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
      // An editor's mark of UTF-8: the BBS name must not begin with it, and
      // a file of the mark alone is empty.
      if (i == 0 && place.rfind("\xEF\xBB\xBF", 0) == 0) place.erase(0, 3);
      if (r.reachedEnd) {
        // A last line without line end is still a setting.
        if (!place.empty()) place.push_back('\n');
        atEnd = true;
        break;
      }
      if (r.length == 0 || piece[r.length - 1] == '\n') break;
    }
  }

  std::string& first = out.stored_[0];
  out.looksUtf16_ = first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0 ||
                    first.find('\0') < 2;
  out.linesRead_ = 0;
  out.loneCr_ = false;
  for (const std::string& place : out.stored_) {
    if (place.empty()) break;
    ++out.linesRead_;
    if (place.find('\r') != std::string::npos) out.loneCr_ = true;
  }

  out.textAfterCtrlZ_ = in.textAfterCtrlZ();
  bool ok = in.error().empty();
  if (!ok && err) *err = in.error();
  in.close();
  out.makeDerivedValues();
  return ok;
}

std::string settingsProblem(const Settings& s) {
  if (s.looksUtf16()) return "kel_lst.cfg is not DOS text (UTF-16?)";
  constexpr int kNeeded = Settings::kBulletinPath + 1;
  if (const int lines = s.linesRead(); lines < kNeeded) {
    std::string text = "kel_lst.cfg ";
    text += lines == 0 ? "is empty" : "has " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
    if (lines + 1 == kNeeded) {
      text += ": line 8 (bulletin) is missing";
    } else {
      text += ": lines " + std::to_string(lines + 1) + "-8 (" + kSettingNames[lines] +
              " to bulletin) are missing";
    }
    if (s.loneCarriageReturn()) text += " (are its lines ended by CR alone?)";
    return text;
  }
  for (Settings::Line line : {Settings::kCategoryFilePath, Settings::kKelFilePath,
                              Settings::kDirectoryTextFilePath, Settings::kCompressedFilePath,
                              Settings::kBulletinPath, Settings::kBbsAdPath}) {
    if (line == Settings::kBbsAdPath && !s.bbsAdUsed()) continue;
    const std::string name = s.fileName(line);
    // The system takes a name only up to its first NUL: another file.
    if (name.find('\0') != std::string::npos) {
      return settingPlace(line) + ": a NUL byte in the name " + quoteName(name);
    }
    if (name.empty()) return settingPlace(line) + ": empty name";
  }
  // Only an answer's first character counts: a NUL there would pass for
  // "no archiver" or "keep the text", and one after it would go unseen.
  for (Settings::Line line : {Settings::kCompressionType, Settings::kDeleteTextFile}) {
    std::string answer = s.storedText(line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.find('\0') != std::string::npos) {
      return settingPlace(line) + ": a NUL byte in the answer " + quoteName(answer);
    }
  }
  return {};
}

std::string compressionLetterWarning(const Settings& s) {
  const std::string& letter = s.compressionLetter();
  if (letter != "Z" && letter != "A" && letter != "L" && letter != "P") return {};
  return settingPlace(Settings::kCompressionType) + ": " + quoteName(letter) +
         " selects no archiver; the letters are z, a, l and p in lower case";
}

}  // namespace kel
