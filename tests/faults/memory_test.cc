// The run, or a helper it starts, short of memory (as under `ulimit -v`):
// one line naming the step and the file, exit status 1, last night's
// documents as they were and no core file.
#include <gtest/gtest.h>

#include "support/sanitizers.h"

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

TEST(Memory, OutOfMemoryIsOneLineAndLastNightStays) {
  if (testing::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a memory limit";
  // 400,000 files in the first category, 33 MB: sorted by qsort.exe.
  const std::string line = "FILES.BBS        4870  01-15-94  Board file list                             UTL\r\n";
  std::string kel;
  kel.reserve(line.size() * 400000);
  for (int i = 0; i < 400000; ++i) {
    std::string l = line;
    for (int d = 0, n = i; d < 7; ++d, n /= 10) l[7 - d] = static_cast<char>('0' + n % 10);
    kel += l;
  }
  struct Case {
    const char* what;
    rlim_t runLimitKb;         // for the run and what it starts
    const char* helper;        // a helper limited alone, or empty
    const char* helperLimitKb;
    const char* message;
  };
  const Case cases[] = {
      {"the run", 12000, "", "", "kel_lst: out of memory reading \"KEL.DAT\" at record 1\n"},
      // The sorter holds 16 MiB of its input at a time, however large.
      {"the sorter", RLIM_INFINITY, "qsort.exe", "16000",
       "kel_lst: sort failed: qsort.exe: hold_fil: out of memory reading (exit status 1)\n"},
      {"the archiver", RLIM_INFINITY, "pkzip", "28000",
       "kel_lst: archiver failed: pkzip: MLIST.TXT: out of memory adding it to MLIST.ZIP "
       "(exit status 1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.write("KEL.DAT", kel);
    ASSERT_TRUE(board.archiveLastNight());
    if (*c.helper) {
      board.replaceHelper(c.helper, std::string("ulimit -v ") + c.helperLimitKb + "; exec " +
                                        KEL_HELPER_DIR + "/" + c.helper + " \"$@\"");
    }
    const Snapshot before = board.snapshot();
    Launch how;
    if (c.runLimitKb != RLIM_INFINITY) how.memoryLimit = c.runLimitKb * 1024;
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, c.message);
    // Last night's documents and archive, and nothing else (no core file).
    EXPECT_EQ(board.snapshot(), before);
  }
}

}  // namespace
}  // namespace kel::faults
