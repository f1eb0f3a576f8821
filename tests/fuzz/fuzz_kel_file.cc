// The KEL file and its chain: up to four files of arbitrary bytes ("a" is
// the KEL file; "b", "c", "d" may be named by first-line markers, as may the
// symbolic link "s" to "a", the directory "sub" and the work file
// "hold_fil"). The one read must give the records a model of the chain
// gives (cycles and unusable files end it), numbered from 1, with the size,
// area code and listing text each record's columns fix. Inputs whose markers
// would lead outside the scratch directory are skipped: a device such as
// /dev/zero would never end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "input/kel_file.h"

namespace {

const char* const kNames[] = {"a", "b", "c", "d"};

char gScratch[] = "/tmp/kel-fuzz-kel.XXXXXX";

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(gScratch, ec);
}

void enterScratchDirectory() {
  if (!mkdtemp(gScratch) || chdir(gScratch) != 0) std::abort();
  std::atexit(removeScratch);
  if (symlink("a", "s") != 0 || mkdir("sub", 0755) != 0) std::abort();
  if (FILE* f = std::fopen("hold_fil", "w")) std::fclose(f);
}

// The marker of a first line: the text between the first "(" (not at 0) and
// the first ")" after it, up to the line's first NUL.
std::string markerOf(std::string_view piece) {
  std::string line(piece.data(), strnlen(piece.data(), piece.size()));
  size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return {};
  size_t close = line.find(')', open + 1);
  if (close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

bool staysInside(const std::string& name) {
  return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos;
}

std::optional<ino_t> inode(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return st.st_ino;
}

int32_t sizeOf(std::string_view r) {
  size_t i = 13, end = r.size() < 21 ? r.size() : 21;
  while (i < end && (r[i] == ' ' || r[i] == '\t')) ++i;
  bool negative = i < end && r[i] == '-';
  if (i < end && (r[i] == '-' || r[i] == '+')) ++i;
  int64_t v = 0;
  for (; i < end && r[i] >= '0' && r[i] <= '9'; ++i) v = (v * 10 + (r[i] - '0')) % 4294967296LL;
  if (negative) v = (4294967296LL - v) % 4294967296LL;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The records of one pass; nothing when a marker leads outside.
std::optional<std::vector<std::string>> modelPass(const std::vector<std::string>& texts) {
  std::vector<std::string> records;
  std::vector<ino_t> visited{*inode("a")};
  std::string name = "a";
  for (;;) {
    size_t index = static_cast<size_t>(name[0] - 'a');
    const std::string& text = texts[index];
    size_t pos = 0;
    std::string next;
    bool first = true;
    for (;;) {
      kel::fuzz::ModelRead r = kel::fuzz::modelRead(text, pos, kel::kKelLineLimit);
      if (r.reachedEnd) break;
      if (first) next = markerOf(r.piece);
      first = false;
      records.emplace_back(r.piece);
    }
    if (next.empty()) return records;
    if (!staysInside(next)) return std::nullopt;
    std::optional<ino_t> id = inode(next);
    if (!id || *id == *inode("hold_fil") || next == "new_fil") return records;
    for (ino_t seen : visited)
      if (seen == *id) return records;
    if (*id == *inode("sub")) return records;  // a directory is refused
    if (*id == *inode("a")) return records;
    name.clear();
    for (const char* n : kNames)
      if (*inode(n) == *id) name = n;
    if (name.empty()) return records;  // not one of ours (cannot happen inside)
    visited.push_back(*id);
  }
}

}  // namespace

// The continuation names are relative, so the whole run works in the
// scratch directory (scripts/fuzz.sh hands libFuzzer absolute paths).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::fuzz::Input in(data, size);
  std::vector<std::string> raw(4), texts(4);
  for (int i = 0; i < 4; ++i) {
    raw[i] = std::string(in.textUntil('\x02'));
    texts[i] = kel::fuzz::dosTranslate(raw[i]);
    FILE* f = std::fopen(kNames[i], "wb");
    if (!f || std::fwrite(raw[i].data(), 1, raw[i].size(), f) != raw[i].size()) std::abort();
    std::fclose(f);
  }
  const std::optional<std::vector<std::string>> want = modelPass(texts);
  if (!want) return 0;

  kel::Warnings warnings;
  kel::KelReader reader(warnings);
  reader.setWorkFiles({"hold_fil", "new_fil"});
  std::string err;
  KEL_FUZZ_CHECK(reader.open("a", &err));
  kel::FileRecord record;
  size_t n = 0;
  while (reader.nextRecord(record)) {
    KEL_FUZZ_CHECK(n < want->size());
    const std::string& line = (*want)[n++];
    KEL_FUZZ_CHECK(record.line() == line);
    KEL_FUZZ_CHECK(reader.recordNumber() == static_cast<int32_t>(n));
    KEL_FUZZ_CHECK(record.size() == sizeOf(line));
    bool code = line.size() >= 80 && line[79] != '\n';
    KEL_FUZZ_CHECK(record.areaCode() == (code ? std::string_view(line).substr(77, 3) : ""));
    KEL_FUZZ_CHECK(record.listingText() ==
                   std::string_view(line).substr(0, line.size() > 4 ? line.size() - 4 : 0));
  }
  KEL_FUZZ_CHECK(n == want->size());
  KEL_FUZZ_CHECK(!reader.nextRecord(record));
  KEL_FUZZ_CHECK(reader.error().empty());
  reader.close();
  return 0;
}
