// The helpers short of memory (under `ulimit -v`): one line naming the
// file and the step, exit status 1, no core file, the old archive and
// output left as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sanitizers.h"
#include "support/temp_dir.h"
#include "tools/process_support.h"

namespace kel::testing {
namespace {

// A 16 MB list of 250,000 lines: read whole, it fits under the limit, and
// its sort or archive does not.
std::string bigList() {
  std::string line = "FILE0000.ZIP   123456  01-01-93  A description of the file, long enough";
  line.resize(62, '.');
  line += "\r\n";
  std::string text;
  text.reserve(line.size() * 250000);
  for (int i = 0; i < 250000; ++i) {
    for (int d = 0, n = i; d < 4; ++d, n /= 10) line[7 - d] = static_cast<char>('0' + n % 10);
    text += line;
  }
  return text;
}

// What each old file holds. pkzip reads the old archive's directory before
// it compresses: its archive is a real one, without members.
std::string lastNight(const std::string& name) {
  if (name == "MLIST.ZIP") return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  return "last night's\r\n";
}

TEST(OutOfMemory, HelpersSayWhatRanOutAndLeaveNoCoreFile) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
  struct Case {
    std::vector<std::string> args;  // after the helper's name
    const char* helper;
    const char* stdinName;   // for sort.exe
    const char* message;
  };
  const Case cases[] = {
      {{"hold_fil", "new_fil"}, "qsort.exe", "", "qsort.exe: new_fil: out of memory sorting 250,000 lines\n"},
      {{}, "sort.exe", "hold_fil", "sort.exe: standard output: out of memory sorting 250,000 lines\n"},
      {{"MLIST", "hold_fil"}, "pkzip", "", "pkzip: hold_fil: out of memory adding it to MLIST.ZIP\n"},
      {{"a", "MLIST", "hold_fil"}, "pkarc", "", "pkarc: hold_fil: out of memory adding it to MLIST.ARC\n"},
      {{"a", "MLIST", "hold_fil"}, "lha", "", "lha: hold_fil: out of memory adding it to MLIST.LZH\n"},
      {{"a", "MLIST", "hold_fil"}, "pak", "", "pak: hold_fil: out of memory adding it to MLIST.PAK\n"},
  };
  const std::string list = bigList();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helper);
    TempDir dir;
    dir.write("hold_fil", list);
    for (const char* old : {"new_fil", "MLIST.ZIP", "MLIST.ARC", "MLIST.LZH", "MLIST.PAK"}) {
      dir.write(old, lastNight(old));
    }
    // Cores allowed, so that only the helper's own choice keeps them away.
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "cd \"$1\" && ulimit -c unlimited && ulimit -v 28000 && "
                                     "shift && exec \"$@\"",
                                     "sh", dir.path(), helper(c.helper)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string stdinPath = *c.stdinName ? dir.file(c.stdinName) : "";
    Finished f = runProgram(argv, dir.path(), stdinPath, *c.stdinName ? dir.file("new_fil") : "");
    EXPECT_EQ(f.exitStatus, 1);
    EXPECT_EQ(f.err, c.message);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find("core"), std::string::npos) << name;
      if (name == "hold_fil" || name[0] == '.') continue;  // the input, the capture files
      ++entries;
      if (*c.stdinName && name == "new_fil") continue;  // emptied by the redirection
      EXPECT_EQ(dir.read(name), lastNight(name)) << name;
    }
    EXPECT_EQ(entries, 5u);
  }
}

}  // namespace
}  // namespace kel::testing
