/*
 * Turns a one-letter choice into an archiver command line and the name of the archive it makes.
 * Both come from the same table row, so command and extension cannot disagree. archiverNames
 * settles how the two files are named, and its results are meant to be passed on to
 * archiverCommand, which joins them unchanged.
 */
#include "packaging/archiver.h"

#include "platform/command.h"
#include "platform/dos_names.h"

namespace kel {

namespace {

// An empty name counts as plain: it is passed on as it stands, as ever.
bool plainName(std::string_view copy) {
  while (!copy.empty() && copy.back() == ' ') copy.remove_suffix(1);
  // Only trailing blanks were dropped: "NEW.LST " is plain, while a blank inside the name or a
  // path separator is not.
  for (char c : copy) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The archivers line 6 may select: the command's first words and the
// extension each gives its archive.
struct Archiver {
  std::string_view letter, verb, extension;
};
constexpr Archiver kArchivers[] = {
    {"z", "pkzip ", "ZIP"}, {"a", "pkarc a ", "ARC"}, {"l", "lha a ", "LZH"}, {"p", "pak a ", "PAK"}};

// Matches the whole string exactly, so "Z" or an empty letter finds nothing. The pointer stays
// valid, as the table is static.
const Archiver* archiverOf(std::string_view letter) {
  for (const Archiver& a : kArchivers) {
    if (a.letter == letter) return &a;
  }
  return nullptr;
}

}  // namespace

ArchiverNames archiverNames(std::string_view compressedFileCopy,
                            std::string_view directoryTextCopy,
                            const std::string& compressedFilePath,
                            const std::string& directoryTextPath) {
  // One name that is not plain switches both to their host paths.
  if (plainName(compressedFileCopy) && plainName(directoryTextCopy)) {
    return {std::string(compressedFileCopy), std::string(directoryTextCopy)};
  }
  // The blank goes after the quoting, so it separates words and is not part of the name.
  return {shellQuoted(compressedFilePath) + " ", shellQuoted(directoryTextPath) + " "};
}

std::optional<std::string> archiveFileFor(std::string_view letter,
                                          const std::string& compressedFilePath) {
  const Archiver* a = archiverOf(letter);
  if (!a) return std::nullopt;
  return withExtension(compressedFilePath, a->extension);
}

std::optional<std::string> archiverCommand(std::string_view letter,
                                           std::string_view compressedFileCopy,
                                           std::string_view directoryTextCopy) {
  const Archiver* a = archiverOf(letter);
  if (!a) return std::nullopt;
  const std::string_view verb = a->verb;
  std::string command;
  command.reserve(verb.size() + compressedFileCopy.size() + 1 + directoryTextCopy.size());
  command += verb;
  command += compressedFileCopy;
  // With "z", "A " and "B " the result is "pkzip A  B ", since each name brings its own blank.
  command += ' ';
  command += directoryTextCopy;
  return command;
}

}  // namespace kel
