// The whole run, in process, on a board whose Category File, KEL file,
// continuation file and BBS ad are arbitrary bytes: it must complete
// (whatever the files hold, they only give warnings), leave no work file
// or temporary, and end both documents with their totals lines. The sort
// commands are carried out in process, in the stand-in sorters' order.
// Inputs whose first-line markers would lead outside the scratch directory
// are skipped: a device such as /dev/zero would never end.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/status_screen.h"
#include "fuzz_input.h"
#include "input/kel_file.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "run/run.h"
#include "screen/screen.h"
#include "support/fakes.h"

namespace fs = std::filesystem;

namespace {

char gScratch[] = "/tmp/kel-fuzz-run.XXXXXX";

void removeScratch() {
  std::error_code ec;
  fs::remove_all(gScratch, ec);
}

std::string readFile(const char* name) {
  std::string out;
  if (FILE* f = std::fopen(name, "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

void writeFile(const char* name, std::string_view bytes) {
  FILE* f = std::fopen(name, "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// Lines with their line ends, ASCII letters folded for the order, ties by
// the raw bytes.
bool before(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

class SortingInterpreter : public kel::CommandInterpreter {
 public:
  kel::CommandResult run(const std::string& command) override {
    kel::CommandResult r;
    r.started = true;
    r.exitStatus = 0;
    if (command != "sort.exe <hold_fil >new_fil" && command != "qsort.exe hold_fil new_fil")
      return r;
    const std::string in = readFile("hold_fil");
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < in.size();) {
      size_t nl = in.find('\n', pos);
      size_t end = nl == std::string::npos ? in.size() : nl + 1;
      lines.push_back(in.substr(pos, end - pos));
      pos = end;
    }
    std::stable_sort(lines.begin(), lines.end(), before);
    std::string out;
    for (const std::string& l : lines) out += l;
    writeFile("new_fil", out);
    return r;
  }
};

// The marker of a file's first line, as the KEL reader finds it.
std::string markerOf(std::string_view raw) {
  std::string text = kel::fuzz::dosTranslate(raw);
  size_t pos = 0;
  kel::fuzz::ModelRead first = kel::fuzz::modelRead(text, pos, kel::kKelLineLimit);
  if (first.reachedEnd) return {};
  std::string line(first.piece.data(), strnlen(first.piece.data(), first.piece.size()));
  size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return {};
  size_t close = line.find(')', open + 1);
  return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

bool safeMarker(const std::string& name) {
  return name.empty() || (name[0] != '/' && name.find("..") == std::string::npos);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!mkdtemp(gScratch) || chdir(gScratch) != 0) std::abort();
  std::atexit(removeScratch);
  writeFile("kel_lst.cfg",
            "Fuzz BBS\r\nCATS.DAT\r\nKEL.DAT\r\nMLIST.TXT\r\nMLIST\r\nx\r\nn\r\nBULLET1.TXT\r\nAD.TXT\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::fuzz::Input in(data, size);
  const std::string_view cats = in.textUntil('\x02');
  const std::string_view kel = in.textUntil('\x02');
  const std::string_view kel2 = in.textUntil('\x02');
  const std::string_view ad = in.rest();
  if (!safeMarker(markerOf(kel)) || !safeMarker(markerOf(kel2))) return 0;
  // A marker may name a directory of the scratch area: none is there.
  writeFile("CATS.DAT", cats);
  writeFile("KEL.DAT", kel);
  writeFile("KEL2.DAT", kel2);
  writeFile("AD.TXT", ad);

  kel::testing::FixedClock clock({1992, 12, 21}, {21, 5});
  kel::screen::Screen screen;
  kel::StatusScreen status(screen, nullptr);
  SortingInterpreter commands;
  kel::RunEnvironment env{clock, commands, status, nullptr};
  const kel::RunOptions options;
  kel::RunReport report;
  const int exitStatus = kel::runKelList(options, env, &report);
  if (exitStatus != 0) std::fprintf(stderr, "run failed: %s\n", report.error.c_str());
  KEL_FUZZ_CHECK(exitStatus == 0);

  for (const auto& e : fs::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    KEL_FUZZ_CHECK(name != "hold_fil" && name != "new_fil");
    KEL_FUZZ_CHECK(!endsWith(name, ".kel-tmp") && !endsWith(name, ".kel-old"));
    KEL_FUZZ_CHECK(name != "kel_lst.journal");
  }
  const std::string list = readFile("MLIST.TXT");
  const std::string bulletin = readFile("BULLET1.TXT");
  KEL_FUZZ_CHECK(endsWith(list, "\xC8" + std::string(39, '\xCD') + "\xCA" + std::string(34, '\xCD') +
                                    "\xBC   \r\n"));
  KEL_FUZZ_CHECK(bulletin.rfind("Fuzz BBS   Master List of Files", 0) == 0);
  KEL_FUZZ_CHECK(bulletin.rfind("                Total Files/Bytes in this BBS    ") != std::string::npos);
  KEL_FUZZ_CHECK(endsWith(bulletin, "\r\n"));
  return 0;
}
