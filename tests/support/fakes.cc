#include "support/fakes.h"

#include <algorithm>
#include <filesystem>

#include "support/archive_bytes.h"
#include "support/temp_dir.h"

namespace kel::testing {

namespace {

std::string folded(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A missing input gives false, which run turns into exit status 2; an empty one gives an empty
// output file.
bool sortFile(const std::string& in, const std::string& out) {
  if (!std::filesystem::exists(in)) return false;
  std::string text = readFile(in);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The newline stays with its line, so joining the sorted pieces adds and loses nothing.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    std::string fa = folded(a), fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  std::string sorted;
  for (const std::string& l : lines) sorted += l;
  writeFile(out, sorted);
  return true;
}

// As an archiver writes its archive: "pkzip MLIST  MLIST.TXT " makes
// MLIST.ZIP (the extension in lower case when the name has lower-case
// letters, as the archivers have it) of the list alone, stored. False for
// other commands.
bool archiveFile(const std::string& command) {
  const std::pair<const char*, const char*> archivers[] = {
      {"pkzip", "ZIP"}, {"pkarc", "ARC"}, {"lha", "LZH"}, {"pak", "PAK"}};
  std::vector<std::string> words;
  for (size_t at = 0; at < command.size();) {
    size_t end = command.find(' ', at);
    if (end == std::string::npos) end = command.size();
    if (end > at) words.push_back(command.substr(at, end - at));
    at = end + 1;
  }
  // Runs parallel to archivers: the index that matches a program also picks its letter for
  // storedArchive.
  const char letters[] = {'z', 'a', 'l', 'p'};
  for (size_t i = 0; i < 4; ++i) {
    const auto& [program, ext] = archivers[i];
    if (words.empty() || words[0] != program) continue;
    // pkzip takes the archive name right after the program; the others have one word between, so
    // their archive name is word 2 and the list word 3.
    const size_t first = words[0] == "pkzip" ? 1 : 2;
    if (words.size() != first + 2) return false;
    std::string archive = words[first] + ".";
    const bool lower = std::any_of(words[first].begin(), words[first].end(),
                                   [](char c) { return c >= 'a' && c <= 'z'; });
    for (const char* e = ext; *e; ++e) archive += lower ? static_cast<char>(*e - 'A' + 'a') : *e;
    const std::string& list = words[first + 1];
    const std::string data = std::filesystem::exists(list) ? readFile(list) : "";
    writeFile(archive, storedArchive(letters[i], {{std::filesystem::path(list).filename().string(), data}}));
    return true;
  }
  return false;
}

}  // namespace

CommandResult RecordingInterpreter::run(const std::string& command) {
  commands.push_back(command);
  if (onRun) onRun(command);
  CommandResult r;
  r.started = true;
  r.exitStatus = 0;
  if (std::find(failing.begin(), failing.end(), command) != failing.end()) {
    r.exitStatus = 1;
    return r;
  }
  bool ok = true;
  if (command == "sort.exe <hold_fil >new_fil" || command == "qsort.exe hold_fil new_fil") {
    // With 1, the first sort writes and brings the count to 0, and later ones write nothing yet
    // exit with 0; -1 never counts down.
    if (sortsToDo != 0) ok = sortFile("hold_fil", "new_fil");
    if (sortsToDo > 0) --sortsToDo;
  } else {
    archiveFile(command);
  }
  r.exitStatus = ok ? 0 : 2;
  return r;
}

}  // namespace kel::testing
