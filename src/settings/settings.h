// The board's settings: the lines of kel_lst.cfg and the values made from them.
//
// kel_lst.cfg holds one setting per line, in a fixed order, with no keys.
// Each place keeps its line as read ("stored text"): the characters followed
// by one '\n', whatever line end the file had; a line the file does not have
// leaves its place empty.
//
// Contract for the rest of the program:
//  - Texts that are written into documents and commands use the working
//    copies: the value followed by exactly one blank (the blank stands where
//    the line end was). An empty stored text gives an empty working copy.
//  - Files are opened, created and deleted by fileName(), the working copy
//    without its trailing blanks; blanks at the end are never part of a name.
//  - Settings is filled once by loadSettings and not changed afterwards.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kel {

class DosReader;

class Settings {
 public:
  // The places, in line order of kel_lst.cfg. The tenth place takes a tenth
  // line and is used by nothing.
  enum Line : int {
    kBbsName = 0,
    kCategoryFilePath,
    kKelFilePath,
    kDirectoryTextFilePath,
    kCompressedFilePath,
    kCompressionType,
    kDeleteTextFile,
    kBulletinPath,
    kBbsAdPath,
    kSpare,
  };
  static constexpr int kSettingCount = 9;
  static constexpr int kPlaceCount = 10;

  // The line of place `line` as read, with its '\n' (empty when missing).
  const std::string& storedText(Line line) const { return stored_[line]; }

  // The working copies the documents and the archiver's command use: the
  // value followed by one blank, or empty.
  const std::string& bbsName() const { return copies_[kBbsName]; }
  const std::string& directoryTextFilePath() const { return copies_[kDirectoryTextFilePath]; }
  const std::string& compressedFilePath() const { return copies_[kCompressedFilePath]; }

  // The name of the file a path setting names (lines 2-5, 8 and 9): its
  // working copy without trailing blanks; empty for a missing line, and for
  // the BBS ad unless bbsAdUsed().
  std::string fileName(Line line) const;

  // The first character of the compression line alone ("\n" when the answer
  // was empty; empty when the line is missing). Only "z", "a", "l" and "p"
  // select an archiver.
  const std::string& compressionLetter() const { return copies_[kCompressionType]; }

  // Whether the delete line asks for the text to be deleted once it is
  // compressed: only a lower-case 'y' as its first character does, not 'Y'.
  bool deleteRequested() const { return deleteAnswer_ == 'y'; }

  // True when anything stands before the line end of the BBS ad line.
  bool bbsAdUsed() const { return stored_[kBbsAdPath].size() > 1; }

  // What loading saw of the file: its number of lines (up to ten), whether
  // it looks like UTF-16 (a byte-order mark, or a NUL in its first two
  // bytes), whether a line holds a carriage return without a line feed.
  int linesRead() const { return linesRead_; }
  bool looksUtf16() const { return looksUtf16_; }
  bool loneCarriageReturn() const { return loneCr_; }
  // Whether a Ctrl-Z ended the file before its settings, with text after it.
  bool textAfterCtrlZ() const { return textAfterCtrlZ_; }

 private:
  friend bool loadSettings(DosReader& in, Settings& out, std::string* err);
  void makeDerivedValues();

  std::array<std::string, kPlaceCount> stored_;
  std::array<std::string, kPlaceCount> copies_;
  char deleteAnswer_ = '\0';
  int linesRead_ = 0;
  bool looksUtf16_ = false;
  bool loneCr_ = false;
  bool textAfterCtrlZ_ = false;
};

// Where a setting stands, for messages: "kel_lst.cfg line 8 (bulletin)".
std::string settingPlace(Settings::Line line);

// A working copy without its trailing blanks.
std::string fileNameOf(std::string_view workingCopy);

// Reads kel_lst.cfg from `in` (already open) into `out`, closes `in` and
// makes the derived values. Every line is taken whole, whatever its length;
// lines after the tenth are not read. A last line without line end counts as
// a line. Returns false (with the system's reason in *err) only when a read
// failed; `out` then holds what was read before the failure.
// A UTF-8 byte-order mark before the first line is not part of it.
bool loadSettings(DosReader& in, Settings& out, std::string* err = nullptr);

// Why the loaded settings cannot run, as one message naming the line, or
// empty when they can: a file that is not DOS text, fewer than eight lines
// (the ninth, the BBS ad, may be left out), an empty name on a line that
// names a file (2-5 and 8), a NUL byte in a name.
std::string settingsProblem(const Settings& s);

// A warning when the compression letter is one of the archivers' letters
// in upper case ("Z"): it selects no archiver, as any other letter does,
// but the sysop surely meant one. Empty otherwise.
std::string compressionLetterWarning(const Settings& s);

}  // namespace kel
