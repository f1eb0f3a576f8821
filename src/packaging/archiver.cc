#include "packaging/archiver.h"

#include "platform/command.h"

namespace kel {

namespace {

// An empty name counts as plain: it is passed on as it stands, as ever.
bool plainName(std::string_view copy) {
  while (!copy.empty() && copy.back() == ' ') copy.remove_suffix(1);
  for (char c : copy) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

ArchiverNames archiverNames(std::string_view compressedFileCopy,
                            std::string_view directoryTextCopy,
                            const std::string& compressedFilePath,
                            const std::string& directoryTextPath) {
  if (plainName(compressedFileCopy) && plainName(directoryTextCopy)) {
    return {std::string(compressedFileCopy), std::string(directoryTextCopy)};
  }
  return {shellQuoted(compressedFilePath) + " ", shellQuoted(directoryTextPath) + " "};
}

std::optional<std::string> archiveFileFor(std::string_view letter,
                                          const std::string& compressedFilePath) {
  std::string_view ext;
  if (letter == "z") {
    ext = ".ZIP";
  } else if (letter == "a") {
    ext = ".ARC";
  } else if (letter == "l") {
    ext = ".LZH";
  } else if (letter == "p") {
    ext = ".PAK";
  } else {
    return std::nullopt;
  }
  const size_t slash = compressedFilePath.rfind('/');
  bool lower = false;
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < compressedFilePath.size(); ++i) {
    lower = lower || (compressedFilePath[i] >= 'a' && compressedFilePath[i] <= 'z');
  }
  std::string name = compressedFilePath;
  for (char c : ext) name += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

std::optional<std::string> archiverCommand(std::string_view letter,
                                           std::string_view compressedFileCopy,
                                           std::string_view directoryTextCopy) {
  std::string_view verb;
  if (letter == "z") {
    verb = "pkzip ";
  } else if (letter == "a") {
    verb = "pkarc a ";
  } else if (letter == "l") {
    verb = "lha a ";
  } else if (letter == "p") {
    verb = "pak a ";
  } else {
    return std::nullopt;
  }
  std::string command;
  command.reserve(verb.size() + compressedFileCopy.size() + 1 + directoryTextCopy.size());
  command += verb;
  command += compressedFileCopy;
  command += ' ';
  command += directoryTextCopy;
  return command;
}

}  // namespace kel
