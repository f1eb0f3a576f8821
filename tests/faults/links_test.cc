// Links another user planted at a document's or the archive's name, in a
// directory open to all as an upload area is: the run follows only its own
// user's links and root's, and refuses any other before anything is
// written, leaving last night's documents and the file the link names as
// they were. A directory of the documents that others may write is warned
// of, once.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "faults/faults_support.h"

namespace kel::faults {
namespace {

constexpr uid_t kNobody = 65534;

const std::string kNotOurs = ": File exists (not made by kel_lst; remove it if it is a leftover)\n";

const char* const kOpenPub =
    "kel_lst: warning: kel_lst.cfg line 8 (bulletin): directory writable by other users: "
    "\"pub\": they could replace the file or keep it from being written\n";

TEST(PlantedLinks, AnotherUsersLinkIsRefusedBeforeAnythingIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user (setpriv)";
  struct Case {
    const char* name;
    int setting;                    // the setting that names `value`, or 0 for an option
    const char* value;              // the setting's value or the option
    std::vector<const char*> links;  // "LINK>TARGET:OWNER", planted in this order
    bool unprivileged;              // the run as nobody rather than as root
    int status;
    std::string err;
    bool followed;  // the file the link names is tonight's document
  };
  const std::string refused =
      ": a symbolic link owned by nobody (uid 65534), not by the user running kel_lst or by root\n";
  const Case cases[] = {
      {"the list", 4, "pub/MLIST.TXT", {"pub/MLIST.TXT>../../victim:65534"}, false, 1,
       "kel_lst: kel_lst.cfg line 4 (Directory Text File): cannot replace \"pub/MLIST.TXT\"" +
           refused,
       false},
      {"the bulletin", 8, "pub/BULLET1.TXT", {"pub/BULLET1.TXT>../../victim:65534"}, false, 1,
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"pub/BULLET1.TXT\"" + refused,
       false},
      {"the UTF-8 copy", 0, "--utf8=pub/U.TXT", {"pub/U.TXT>../../victim:65534"}, false, 1,
       "kel_lst: --utf8: cannot replace \"pub/U.TXT\"" + refused, false},
      {"the new-files list", 0, "--new-list=pub/N.TXT", {"pub/N.TXT>../../victim:65534"}, false, 1,
       "kel_lst: --new-list: cannot replace \"pub/N.TXT\"" + refused, false},
      {"the web page", 0, "--html=pub/L.HTML", {"pub/L.HTML>../../victim:65534"}, false, 1,
       "kel_lst: --html: cannot replace \"pub/L.HTML\"" + refused, false},
      {"the JSON list", 0, "--json=pub/L.JSON", {"pub/L.JSON>../../victim:65534"}, false, 1,
       "kel_lst: --json: cannot replace \"pub/L.JSON\"" + refused, false},
      {"the archive", 5, "pub/MLIST", {"pub/MLIST.ZIP>../../victim:65534"}, false, 1,
       "kel_lst: kel_lst.cfg line 5 (compressed file): cannot replace \"pub/MLIST.ZIP\"" + refused,
       false},
      // Root's own link in the board leads to the planted one.
      {"behind root's link", 8, "BULLET1.TXT",
       {"pub/b>../../victim:65534", "BULLET1.TXT>pub/b:0"}, false, 1,
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"BULLET1.TXT\": the symbolic link "
       "\"pub/b\" owned by nobody (uid 65534), not by the user running kel_lst or by root\n",
       false},
      // A link at a directory part of the name leads the run as surely.
      {"a directory part of the list's name", 4, "pub/dir/MLIST.TXT", {"pub/dir>..:65534"}, false,
       1,
       "kel_lst: kel_lst.cfg line 4 (Directory Text File): cannot replace \"pub/dir/MLIST.TXT\": "
       "the symbolic link \"pub/dir\" owned by nobody (uid 65534), not by the user running "
       "kel_lst or by root\n",
       false},
      {"a directory part of the archive's name", 5, "pub/arc/MLIST", {"pub/arc>..:65534"}, false,
       1,
       "kel_lst: kel_lst.cfg line 5 (compressed file): cannot replace \"pub/arc/MLIST.ZIP\": the "
       "symbolic link \"pub/arc\" owned by nobody (uid 65534), not by the user running kel_lst "
       "or by root\n",
       false},
      {"a directory part behind root's link", 8, "pub/BULLET1.TXT",
       {"pub/dir>..:65534", "pub/BULLET1.TXT>dir/BULLET1.TXT:0"}, false, 1,
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"pub/BULLET1.TXT\": the symbolic "
       "link \"pub/dir\" owned by nobody (uid 65534), not by the user running kel_lst or by "
       "root\n",
       false},
      // A number with no user name, against a run that is not root's.
      {"a run as nobody", 8, "pub/BULLET1.TXT", {"pub/BULLET1.TXT>../../victim:4242"}, true, 1,
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace \"pub/BULLET1.TXT\": a symbolic "
       "link owned by uid 4242, not by the user running kel_lst or by root\n",
       false},
      // Root's link, and the run's own user's, are followed.
      {"root's link", 8, "pub/BULLET1.TXT", {"pub/BULLET1.TXT>../../victim:0"}, false, 0, kOpenPub,
       true},
      {"the run's own link", 8, "pub/BULLET1.TXT", {"pub/BULLET1.TXT>../BULLET1.TXT:65534"}, true,
       0, kOpenPub, true},
      // Root's link at a directory part is followed.
      {"root's directory link", 8, "pub/BULLET1.TXT",
       {"pub/dir>../..:0", "pub/BULLET1.TXT>dir/victim:0"}, false, 0, kOpenPub, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    const fs::path outside = board.dir().parent_path();
    const fs::path victim = outside / "victim";
    writeFile(victim, "not the board's\r\n");
    fs::create_directory(board / "pub");
    Launch how;
    how.unprivileged = c.unprivileged;
    if (c.setting != 0) {
      board.setSetting(c.setting, c.value);
    } else {
      how.args = {c.value};
      if (std::string(c.value).rfind("--new-list", 0) == 0) how.args.push_back("--new-since=1994-01-01");
    }
    if (c.setting == 5) {
      ASSERT_TRUE(board.archiveLastNight());
    }
    Snapshot before, beforeOutside;
    how.beforeStart = [&](pid_t) {
      // As an upload area: root's, open to all, sticky; the links are
      // planted once the board is the run's user's.
      ASSERT_EQ(lchown((board / "pub").c_str(), 0, 0), 0);
      ASSERT_EQ(chmod((board / "pub").c_str(), 01777), 0);
      for (const std::string planted : c.links) {
        const size_t arrow = planted.find('>'), colon = planted.rfind(':');
        const fs::path link = board / planted.substr(0, arrow);
        fs::remove(link);  // last night's bulletin, for a link in its place
        fs::create_symlink(planted.substr(arrow + 1, colon - arrow - 1), link);
        const uid_t owner = static_cast<uid_t>(std::stoul(planted.substr(colon + 1)));
        ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
      }
      before = board.snapshot();
      beforeOutside = snapshotOf(outside);
    };
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(c.status)) << o.describe();
    EXPECT_EQ(o.err, c.err);
    if (!c.followed) {
      EXPECT_EQ(board.snapshot(), before);
      EXPECT_EQ(snapshotOf(outside), beforeOutside);
      EXPECT_EQ(readFile(victim), "not the board's\r\n");
      continue;
    }
    const std::string target = c.unprivileged ? board.read("BULLET1.TXT") : readFile(victim);
    EXPECT_NE(target.find("Master List of Files"), std::string::npos) << target;
    EXPECT_TRUE(fs::is_symlink(board / "pub/BULLET1.TXT"));
    EXPECT_TRUE(leftovers(board.snapshot()).empty());
  }
}

// A file another user made at a name the run makes its own files under
// (its temporary, last night's kept copy, the archive's): the run ends
// before anything is written, naming it, and the file stays.
TEST(PlantedLinks, AnotherUsersFileAtTheRunsOwnNames) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file as another user";
  struct Case {
    const char* planted;
    std::string err;
  };
  const Case cases[] = {
      {"pub/BULLET1.TXT.kel-tmp",
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot create \"pub/BULLET1.TXT.kel-tmp\"" +
           kNotOurs},
      {"pub/BULLET1.TXT.kel-old",
       "kel_lst: kel_lst.cfg line 8 (bulletin): cannot create \"pub/BULLET1.TXT.kel-old\"" +
           kNotOurs},
      {"pub/MLIST.ZIP.kel-tmp",
       "kel_lst: kel_lst.cfg line 5 (compressed file): cannot create \"pub/MLIST.ZIP.kel-tmp\"" +
           kNotOurs},
      {"pub/MLIST.ZIP.kel-old",
       "kel_lst: kel_lst.cfg line 5 (compressed file): cannot create \"pub/MLIST.ZIP.kel-old\"" +
           kNotOurs},
      {"pub/MLIST.ZIP.kel-old.kel-tmp",
       "kel_lst: kel_lst.cfg line 5 (compressed file): cannot create "
       "\"pub/MLIST.ZIP.kel-old.kel-tmp\"" +
           kNotOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    Board board;
    fs::create_directory(board / "pub");
    ASSERT_EQ(chmod((board / "pub").c_str(), 01777), 0);
    board.setSetting(8, "pub/BULLET1.TXT");
    board.setSetting(5, "pub/MLIST");
    board.write("pub/BULLET1.TXT", "last night's bulletin\r\n");
    ASSERT_TRUE(board.archiveLastNight());
    fs::rename(board / "MLIST.ZIP", board / "pub/MLIST.ZIP");
    board.write(c.planted, "nobody's\n");
    ASSERT_EQ(lchown((board / c.planted).c_str(), kNobody, kNobody), 0);
    const Snapshot before = snapshotOf(board.dir().parent_path());
    Outcome o = board.run();
    EXPECT_TRUE(o.exited(1)) << o.describe();
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(snapshotOf(board.dir().parent_path()), before);
  }
}

// --check finds the planted link as a run would: a run would fail.
TEST(PlantedLinks, CheckTellsOfThem) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  Board board;
  writeFile(board.dir().parent_path() / "victim", "not the board's\r\n");
  fs::create_directory(board / "pub");
  ASSERT_EQ(chmod((board / "pub").c_str(), 01777), 0);
  fs::create_symlink("../../victim", board / "pub/BULLET1.TXT");
  ASSERT_EQ(lchown((board / "pub/BULLET1.TXT").c_str(), kNobody, kNobody), 0);
  board.setSetting(8, "pub/BULLET1.TXT");
  const Snapshot before = snapshotOf(board.dir().parent_path());
  Launch how;
  how.args = {"--check"};
  Outcome o = board.run(how);
  EXPECT_TRUE(o.exited(1)) << o.describe();
  EXPECT_NE(o.out.find("kel_lst: kel_lst.cfg line 8 (bulletin): cannot replace "
                       "\"pub/BULLET1.TXT\": a symbolic link owned by nobody (uid 65534), not by "
                       "the user running kel_lst or by root\nResult: a run would fail\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(snapshotOf(board.dir().parent_path()), before);
}

// A directory of the documents that others may write is told of once,
// whichever documents are kept there; the board's own is told of as the
// board directory, and a directory open to its owner alone not at all.
TEST(PlantedLinks, DirectoriesOthersMayWriteAreWarnedOfOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> settings;
    std::vector<std::string> args;
    std::string err;
    bool needsRoot = false;  // to give a directory to another user
  };
  const Case cases[] = {
      {"the bulletin in an open directory", {{8, "pub/BULLET1.TXT"}}, {}, kOpenPub},
      {"the list, the bulletin and the UTF-8 copy there",
       {{4, "pub/MLIST.TXT"}, {8, "pub/BULLET1.TXT"}},
       {"--utf8=pub/U.TXT"},
       "kel_lst: warning: kel_lst.cfg line 4 (Directory Text File): directory writable by other "
       "users: \"pub\": they could replace the file or keep it from being written\n"},
      {"the archive there", {{5, "pub/MLIST"}}, {},
       "kel_lst: warning: kel_lst.cfg line 5 (compressed file): directory writable by other users: "
       "\"pub\": they could replace the file or keep it from being written\n"},
      // The board's link to a bulletin there: where it is replaced counts.
      {"the bulletin linked into it", {{8, "BULL.TXT"}}, {},
       "kel_lst: warning: kel_lst.cfg line 8 (bulletin): directory writable by other users: "
       "\"pub\": they could replace the file or keep it from being written\n"},
      {"the documents in a directory of their own", {{4, "own/MLIST.TXT"}, {8, "own/BULLET1.TXT"}},
       {}, ""},
      // Closed to others, but its owner may write there as well.
      {"the bulletin in a directory another user owns", {{8, "theirs/BULLET1.TXT"}}, {},
       "kel_lst: warning: kel_lst.cfg line 8 (bulletin): directory owned by nobody (uid 65534): "
       "\"theirs\": its owner could replace the file or keep it from being written\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;
    Board board;
    fs::create_directory(board / "pub");
    fs::create_directory(board / "own");
    if (c.needsRoot) {
      fs::create_directory(board / "theirs");
      ASSERT_EQ(chown((board / "theirs").c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(board / "pub", fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink("pub/BULL.TXT", board / "BULL.TXT");
    for (const auto& [line, value] : c.settings) board.setSetting(line, value);
    Launch how;
    how.args = c.args;
    Outcome o = board.run(how);
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_EQ(o.err, c.err);
  }
}

}  // namespace
}  // namespace kel::faults
