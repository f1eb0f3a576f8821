// loadSettings on an arbitrary kel_lst.cfg: the places must hold the file's
// first ten lines as read (each with one '\n'), and every derived value must
// follow from its place.
#include <string>

#include "fuzz_input.h"
#include "platform/dos_text.h"
#include "settings/settings.h"

using kel::Settings;

namespace {

// The first ten lines of the translated text; a last line without line end
// is completed with one.
std::array<std::string, Settings::kPlaceCount> expectedPlaces(std::string_view text) {
  std::array<std::string, Settings::kPlaceCount> places;
  size_t pos = 0;
  for (auto& place : places) {
    if (pos == text.size()) break;
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    place.assign(text.substr(pos, end - pos)).push_back('\n');
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return places;
}

std::string copyOf(const std::string& stored) {
  return stored.empty() ? std::string() : stored.substr(0, stored.size() - 1) + ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  kel::DosReader reader;
  reader.adopt(kel::fuzz::fileWith(raw));
  Settings s;
  std::string err;
  KEL_FUZZ_CHECK(kel::loadSettings(reader, s, &err));
  KEL_FUZZ_CHECK(!reader.isOpen());

  std::string text = kel::fuzz::dosTranslate(raw);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 mark is skipped
  const auto want = expectedPlaces(text);
  for (int i = 0; i < Settings::kPlaceCount; ++i)
    KEL_FUZZ_CHECK(s.storedText(static_cast<Settings::Line>(i)) == want[i]);

  // The working copies the program reads, and the name of every file line.
  KEL_FUZZ_CHECK(s.bbsName() == copyOf(want[Settings::kBbsName]));
  KEL_FUZZ_CHECK(s.directoryTextFilePath() == copyOf(want[Settings::kDirectoryTextFilePath]));
  KEL_FUZZ_CHECK(s.compressedFilePath() == copyOf(want[Settings::kCompressedFilePath]));
  const std::string& ad = want[Settings::kBbsAdPath];
  KEL_FUZZ_CHECK(s.bbsAdUsed() == (ad.size() > 1));
  for (Settings::Line line : {Settings::kCategoryFilePath, Settings::kKelFilePath,
                              Settings::kDirectoryTextFilePath, Settings::kCompressedFilePath,
                              Settings::kBulletinPath, Settings::kBbsAdPath}) {
    const std::string copy =
        line != Settings::kBbsAdPath || s.bbsAdUsed() ? copyOf(want[line]) : std::string();
    const std::string name = s.fileName(line);
    KEL_FUZZ_CHECK(copy.compare(0, name.size(), name) == 0);
    KEL_FUZZ_CHECK(name.empty() || name.back() != ' ');
    KEL_FUZZ_CHECK(copy.find_first_not_of(' ', name.size()) == std::string::npos);
  }
  const std::string& type = want[Settings::kCompressionType];
  KEL_FUZZ_CHECK(s.compressionLetter() == type.substr(0, 1));
  const std::string& del = want[Settings::kDeleteTextFile];
  KEL_FUZZ_CHECK(s.deleteRequested() == (!del.empty() && del[0] == 'y'));
  return 0;
}
