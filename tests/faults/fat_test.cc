// A board on a FAT file system, which keeps no owner and no mode: the run
// goes on without keeping them, as a copy would, and a failed run still
// leaves last night's documents. Mounted through FUSE (fusefat), since the
// kernel here may have no vfat.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

// The board's directory made the top of a fresh FAT image, mounted there,
// its files copied back in; unmounted at the end. Empty `why` when mounted.
class FatBoard {
 public:
  explicit FatBoard(const Board& board) : dir_(board.dir()) {
    if (geteuid() != 0) {
      why_ = "mounting a FAT image through FUSE needs root";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse here";
      return;
    }
    if (std::system("command -v fusefat >/dev/null && command -v mkfs.fat >/dev/null") != 0) {
      why_ = "fusefat and mkfs.fat (Debian: fusefat, dosfstools) are not installed";
      return;
    }
    const fs::path image = dir_.parent_path() / "fat.img", files = dir_.parent_path() / "files";
    fs::rename(dir_, files);
    fs::create_directory(dir_);
    const std::string mount = "truncate -s 8M '" + image.string() + "' && mkfs.fat '" + image.string() +
                              "' >/dev/null && fusefat -o rw+ '" + image.string() + "' '" + dir_.string() +
                              "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) {
      why_ = "the FAT image cannot be mounted through FUSE here";
      return;
    }
    mounted_ = true;
    for (const auto& e : fs::directory_iterator(files)) {
      writeFile(dir_ / e.path().filename(), readFile(e.path()));
    }
  }
  ~FatBoard() {
    if (mounted_) std::system(("umount '" + dir_.string() + "' 2>/dev/null").c_str());
  }
  const std::string& why() const { return why_; }

 private:
  fs::path dir_;
  std::string why_;
  bool mounted_ = false;
};

TEST(Fat, ABoardOnFatRunsWithoutOwnersAndModes) {
  Board plain;
  ASSERT_TRUE(plain.run().exited(0));
  const std::string list = withoutStamp(plain.read("MLIST.TXT"));
  const std::string bulletin = withoutStamp(plain.read("BULLET1.TXT"));
  // ZIP is left out: fusefat refuses a write after a positioned write,
  // which pkzip makes to finish a member's header (FAT itself takes it).
  const struct {
    const char* letter;
    const char* archiver;  // empty: it succeeds
    const char* message;
  } cases[] = {
      {"a", "", ""},
      {"l", "", ""},
      {"p", "", ""},
      {"a", "pkarc", "kel_lst: archiver failed: \"pkarc a MLIST  MLIST.TXT \" exited with status 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.letter) + (*c.archiver ? " failing" : ""));
    Board board;
    FatBoard fat(board);
    if (!fat.why().empty()) GTEST_SKIP() << fat.why();
    board.setSetting(6, c.letter);
    const Snapshot before = board.snapshot();
    if (*c.archiver) board.replaceHelper(c.archiver, "exit 3");
    Outcome o = board.run();
    EXPECT_EQ(o.err, c.message);
    if (*c.message) {
      EXPECT_TRUE(o.exited(1)) << o.describe();
      EXPECT_EQ(board.snapshot(), before);  // last night's, byte for byte
      continue;
    }
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(withoutStamp(board.read("MLIST.TXT")) == list, true);
    EXPECT_EQ(withoutStamp(board.read("BULLET1.TXT")), bulletin);
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
  }
}

}  // namespace
}  // namespace kel::faults
