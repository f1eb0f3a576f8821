#include "platform/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kel {
namespace {

// A board as a DOS program left it on the host: names in mixed case, one
// name in two cases, a long name.
class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(dir_.file("bbs").c_str(), 0755);
    mkdir(dir_.file("bbs/sub").c_str(), 0755);
    for (const char* f : {"bbs/cats.dat", "bbs/KEL.DAT", "bbs/Kel2.dat", "bbs/kel2.DAT",
                          "bbs/MasterList.txt", "bbs/sub/ad.txt", "bbs/sub/masterli.txt",
                          "top.txt"}) {
      dir_.write(f, "x");
    }
    ASSERT_EQ(getcwd(saved_, sizeof saved_), saved_);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }

  std::string in(const std::string& rel) const { return dir_.path() + "/" + rel; }

  testing::TempDir dir_;
  char saved_[4096];
};

TEST_F(DosNamesTest, ResolvesAsDosWould) {
  NameResolver names({{'C', dir_.path()}}, 'C');
  const std::string top = std::filesystem::path(dir_.path()).filename().string();
  struct Case {
    std::string name;
    std::string path;   // expected host path (empty: an error)
    const char* error;  // part of the expected reason
  } cases[] = {
      // Another case, in the directory and the file.
      {"C:\\BBS\\CATS.DAT", in("bbs/cats.dat"), ""},
      {"C:\\bbs\\cats.dat", in("bbs/cats.dat"), ""},
      // Drive in lower case, '/' and '\' mixed.
      {"c:/BBS\\kel.dat", in("bbs/KEL.DAT"), ""},
      // Two entries differ only in case: the exact one wins, else ambiguous.
      {"C:\\BBS\\kel2.DAT", in("bbs/kel2.DAT"), ""},
      {"C:\\BBS\\KEL2.DAT", "", "ambiguous: "},
      // A name that exists in no case keeps the rest as written.
      {"C:\\BBS\\NEW.TXT", in("bbs/NEW.TXT"), ""},
      {"C:\\NOPE\\CATS.DAT", in("NOPE/CATS.DAT"), ""},
      {"C:\\BBS\\CATS.DAT\\X", in("bbs/cats.dat/X"), ""},
      // DOS drops trailing blanks.
      {"C:\\BBS\\CATS.DAT  ", in("bbs/cats.dat"), ""},
      // Longer than 8.3 resolves alike; found by its 8.3 form when not as
      // it stands, and a new file is made as written. No long name is
      // found for a short one.
      {"C:\\BBS\\MASTERLIST.TXT", in("bbs/MasterList.txt"), ""},
      {"C:\\BBS\\SUB\\MASTERLIST.TXT", in("bbs/sub/masterli.txt"), ""},
      {"C:\\BBS\\SUB\\MASTERLI.TXT.", in("bbs/sub/masterli.txt"), ""},
      {"C:\\BBS\\SUB\\NEWLONGNAME.TXT", in("bbs/sub/NEWLONGNAME.TXT"), ""},
      {"C:\\BBS\\MASTERLI.TXT", in("bbs/MASTERLI.TXT"), ""},
      // DOS drops the dots that end a name, of a directory too.
      {"C:\\BBS.\\CATS.DAT.", in("bbs/cats.dat"), ""},
      {"C:\\BBS\\KELFILE.", in("bbs/KELFILE"), ""},
      // ".." stops at the top of the drive.
      {"C:\\BBS\\..\\..\\..\\TOP.TXT", in("top.txt"), ""},
      {"C:..\\..\\BBS\\.\\CATS.DAT", in("bbs/cats.dat"), ""},
      // Drive-relative and the drive alone.
      {"C:BBS\\SUB\\AD.TXT", in("bbs/sub/ad.txt"), ""},
      {"C:", dir_.path(), ""},
      // Rooted without a drive: the current directory's drive.
      {"\\BBS\\CATS.DAT", in("bbs/cats.dat"), ""},
      {"\\..\\..\\TOP.TXT", in("top.txt"), ""},
      {"\\..\\" + top + "\\TOP.TXT", in(top + "/TOP.TXT"), ""},
      // A host path is resolved too.
      {in("BBS/CATS.DAT"), in("bbs/cats.dat"), ""},
      {"D:\\BBS\\CATS.DAT", "", "drive D: is not mapped (give --drive D:=DIR)"},
      {"d:cats.dat", "", "drive D: is not mapped (give --drive D:=DIR)"},
  };
  for (const Case& c : cases) {
    ResolvedName r = names.resolve(c.name);
    EXPECT_EQ(r.path, c.path) << c.name;
    if (*c.error) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    } else {
      EXPECT_EQ(r.error, "") << c.name;
    }
  }
  ResolvedName r = names.resolve("C:\\BBS\\KEL2.DAT");
  EXPECT_EQ(r.error, "ambiguous: \"" + in("bbs/Kel2.dat") + "\" and \"" + in("bbs/kel2.DAT") +
                         "\" both match");
  // Past three the rest are counted.
  for (const char* f : {"bbs/KEL2.dat", "bbs/Kel2.Dat", "bbs/kel2.dat"}) dir_.write(f, "x");
  r = names.resolve("C:\\BBS\\KEL2.DAT");
  EXPECT_EQ(r.error, "ambiguous: \"" + in("bbs/KEL2.dat") + "\", \"" + in("bbs/Kel2.Dat") +
                         "\", \"" + in("bbs/Kel2.dat") + "\" and 2 more all match");
}

TEST_F(DosNamesTest, RelativeNamesAndNamesThatMatchStayAsWritten) {
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  NameResolver names;
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"BBS\\CATS.DAT", "bbs/cats.dat"},
      {"bbs//cats.dat", "bbs//cats.dat"},  // matches: not one character changed
      {"./bbs/../TOP.TXT", "./bbs/../top.txt"},
      {"MLIST.TXT", "MLIST.TXT"},
      {"", ""},
      // Without a current drive a rooted name is on the host's root.
      {"\\NO-SUCH-DIR\\X", "/NO-SUCH-DIR/X"},
  };
  for (const Case& c : cases) {
    ResolvedName r = names.resolve(c.name);
    EXPECT_EQ(r.path, c.path) << c.name;
    EXPECT_TRUE(r.ok()) << c.name << ": " << r.error;
  }
  EXPECT_NE(names.resolve("C:\\X").error, "");
  // The compressed file's name: its directory resolved, itself as written.
  EXPECT_EQ(names.resolveDirectory("BBS\\SUB\\MLIST").path, "bbs/sub/MLIST");
  EXPECT_EQ(names.resolveDirectory("bbs/Kel2").path, "bbs/Kel2");
  EXPECT_EQ(names.resolveDirectory("MLIST").path, "MLIST");
}

TEST_F(DosNamesTest, CurrentDriveIsTheDeepestMappingHoldingTheCurrentDirectory) {
  ASSERT_EQ(chdir(in("bbs/sub").c_str()), 0);
  NameResolver names = NameResolver::forCurrentDirectory(
      {{'C', dir_.path()}, {'D', in("bbs")}, {'E', in("bbs/sub/../../bbs/sub")}, {'F', "/tmp/x"}});
  EXPECT_EQ(names.resolve("\\AD.TXT").path, in("bbs/sub/../../bbs/sub/ad.txt"));
  ASSERT_EQ(chdir(in("bbs").c_str()), 0);
  names = NameResolver::forCurrentDirectory({{'C', dir_.path()}, {'D', in("bbs")}});
  EXPECT_EQ(names.resolve("\\CATS.DAT").path, in("bbs/cats.dat"));
  ASSERT_EQ(chdir("/"), 0);
  names = NameResolver::forCurrentDirectory({{'C', dir_.path()}});
  EXPECT_EQ(names.resolve("\\TMP").path, "/tmp");
}

// A relative name on a drive climbs at most to its top, however it is
// written; a host path, and a name off the drives, keep their "..".
TEST_F(DosNamesTest, ARelativeNameClimbsNoHigherThanTheTopOfItsDrive) {
  ASSERT_EQ(chdir(in("bbs/sub").c_str()), 0);
  NameResolver names = NameResolver::forCurrentDirectory({{'C', dir_.path()}});
  EXPECT_EQ(names.resolve("..\\..\\..\\..\\TOP.TXT").path, "../../top.txt");
  EXPECT_EQ(names.resolve("../../../../top.txt").path, "../../top.txt");
  EXPECT_EQ(names.resolve("..\\CATS.DAT").path, "../cats.dat");
  EXPECT_EQ(names.resolve(in("bbs/../top.txt")).path, in("bbs/../top.txt"));
  names = NameResolver::forCurrentDirectory({{'C', in("bbs/sub")}});
  EXPECT_EQ(names.resolve("..\\CATS.DAT").path, "CATS.DAT");
  names = NameResolver::forCurrentDirectory({});
  EXPECT_EQ(names.resolve("../../top.txt").path, "../../top.txt");
  // Only a name on a mapped drive counts as one.
  names = NameResolver::forCurrentDirectory({{'C', dir_.path()}});
  EXPECT_TRUE(names.onMappedDrive("c:\\x"));
  EXPECT_FALSE(names.onMappedDrive("D:\\x"));
  EXPECT_FALSE(names.onMappedDrive("C"));
}

TEST(DosShortName, TheFormDosGivesALongerName) {
  EXPECT_EQ(dosShortName("MASTERLIST.TXT"), "MASTERLI.TXT");
  EXPECT_EQ(dosShortName("LIST.TEXT"), "LIST.TEX");
  EXPECT_EQ(dosShortName("A.B.CDEF"), "A.B.CDE");
  EXPECT_EQ(dosShortName("LONGERNAME"), "LONGERNA");
  EXPECT_EQ(dosShortName("MLIST.TXT"), "MLIST.TXT");
  EXPECT_EQ(dosShortName(".profile"), ".profile");
}

// Counts the looks into the directories.
class CountingLookup : public DirectoryLookup {
 public:
  bool exists(const std::string& path) const override {
    ++looks;
    return hostDirectories().exists(path);
  }
  bool entries(const std::string& dir, std::vector<std::string>* names) const override {
    ++listings;
    return hostDirectories().entries(dir, names);
  }
  mutable int looks = 0;
  mutable int listings = 0;
};

TEST_F(DosNamesTest, NameThatMatchesCostsOneLook) {
  CountingLookup lookup;
  NameResolver names({{'C', dir_.path()}}, 0, lookup);
  EXPECT_EQ(names.resolve("C:\\bbs\\sub\\ad.txt").path, in("bbs/sub/ad.txt"));
  EXPECT_EQ(names.resolve(in("bbs/sub/ad.txt")).path, in("bbs/sub/ad.txt"));
  EXPECT_EQ(lookup.looks, 2);
  EXPECT_EQ(lookup.listings, 0);
}

TEST(DriveMapping, ParsesLetterColonEqualsDirectory) {
  std::string err;
  EXPECT_EQ(parseDriveMapping("C:=/srv/bbs", &err), (DriveMapping{'C', "/srv/bbs"}));
  EXPECT_EQ(parseDriveMapping("d:=board", &err), (DriveMapping{'D', "board"}));
  EXPECT_EQ(parseDriveMapping("C:=a=b", &err), (DriveMapping{'C', "a=b"}));
  for (const char* bad : {"C=/srv", "C:/srv", "C:=", "1:=/srv", "CD:=/srv", "", ":=/x"}) {
    err.clear();
    EXPECT_FALSE(parseDriveMapping(bad, &err).has_value()) << bad;
    EXPECT_NE(err, "") << bad;
  }
}

}  // namespace
}  // namespace kel
