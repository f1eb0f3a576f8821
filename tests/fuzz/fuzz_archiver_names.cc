// archiverNames with arbitrary working copies and host paths: plain names
// keep the working copies; any other pair comes out as words that /bin/sh
// reads back as exactly the two paths, so no byte of a name is shell syntax.
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "packaging/archiver.h"

namespace {

bool plainCopy(std::string_view copy) {
  while (!copy.empty() && copy.back() == ' ') copy.remove_suffix(1);
  for (char c : copy) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-'))
      return false;
  }
  return true;
}

bool shellPlain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("._/+,:@-").find(c) != std::string_view::npos;
}

// The words of `line` as the shell splits it, for the little it may hold:
// blanks, plain characters, single quotes and a backslash before a
// character. Nothing for anything else.
std::optional<std::vector<std::string>> shellWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\'') {
      size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, end - i - 1));
      inWord = true;
      i = end;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] != '\n') {
      word.push_back(line[++i]);
      inWord = true;
    } else if (shellPlain(c)) {
      word.push_back(c);
      inWord = true;
    } else {
      return std::nullopt;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::fuzz::Input in(data, size);
  std::string compressedCopy(in.textUntil('\0'));
  std::string textCopy(in.textUntil('\0'));
  std::string compressedPath(in.textUntil('\0'));
  std::string textPath(in.rest());
  if (textPath.find('\0') != std::string::npos) return 0;  // no path holds one

  kel::ArchiverNames n = kel::archiverNames(compressedCopy, textCopy, compressedPath, textPath);
  if (plainCopy(compressedCopy) && plainCopy(textCopy)) {
    KEL_FUZZ_CHECK(n.compressedFileCopy == compressedCopy && n.directoryTextCopy == textCopy);
    return 0;
  }
  std::optional<std::string> command =
      kel::archiverCommand("z", n.compressedFileCopy, n.directoryTextCopy);
  KEL_FUZZ_CHECK(command.has_value());
  std::optional<std::vector<std::string>> words = shellWords(*command);
  KEL_FUZZ_CHECK(words.has_value());
  KEL_FUZZ_CHECK(*words == (std::vector<std::string>{"pkzip", compressedPath, textPath}));
  return 0;
}
