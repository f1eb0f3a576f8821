#include "packaging/archiver.h"

namespace kel {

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
