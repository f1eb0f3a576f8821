/*
 * Runs the file helpers against real files: links, directories, missing names and names not
 * created yet. Each test has its own temporary directory, so none relies on what another left. Two
 * names count as one file when they lead to the same file, and where neither exists yet the place
 * they name decides.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

TEST(FileOps, ExistsCountsRegularFilesOnly) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  // Mode 0 stops an ordinary user from opening the file, yet its name can still be looked up, so
  // the answer must not depend on opening it.
  chmod(f.c_str(), 0);  // unreadable still exists
  EXPECT_TRUE(fileExists(f));
  EXPECT_TRUE(fileExists(dir.write(".hidden", "")));
  EXPECT_FALSE(fileExists(dir.path()));
  EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(FileOps, RemoveMissingFileIsNoError) {
  testing::TempDir dir;
  EXPECT_TRUE(removeFile(dir.file("missing")));
  std::string f = dir.write("f", "x");
  EXPECT_TRUE(removeFile(f));
  EXPECT_FALSE(fileExists(f));
}

TEST(FileOps, IdentityRecognisesTwoNamesOfOneFile) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  ASSERT_EQ(symlink(f.c_str(), dir.file("link").c_str()), 0);
  EXPECT_EQ(fileIdentity(f), fileIdentity(dir.file("link")));
  EXPECT_EQ(fileIdentity(f), fileIdentity(dir.path() + "/./f"));
  EXPECT_NE(fileIdentity(f), fileIdentity(dir.write("g", "x")));
  // Two empty optionals compare equal, so comparing the identities of two missing files would call
  // them the same.
  EXPECT_FALSE(fileIdentity(dir.file("missing")).has_value());
}

TEST(FileOps, SameFileByIdentityOrByPathBeforeItExists) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
  ASSERT_EQ(symlink(f.c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), dir.file("here").c_str()), 0);
  struct Case {
    std::string a, b;
    bool same;
  };
  // Neither "new" nor "sub" is ever created, so those rows cannot rest on a file's identity;
  // "here" leads back to the directory itself.
  const Case cases[] = {
      {f, dir.file("link"), true},                   // a link to it
      {f, dir.path() + "/./f", true},                // another spelling
      {f, dir.write("g", "x"), false},               // another file
      {dir.file("new"), dir.path() + "/sub/../new", true},  // not there yet: by path
      {dir.file("new"), dir.file("here") + "/new", true},  // through a linked directory
      {dir.file("new"), dir.file("other"), false},
      {f, dir.file("new"), false},                   // one exists, one not
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace kel
