#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/command.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

TEST(FileOps, ExistsCountsRegularFilesOnly) {
  testing::TempDir dir;
  std::string f = dir.write("f", "x");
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
  EXPECT_FALSE(fileIdentity(dir.file("missing")).has_value());
}

TEST(ShellInterpreter, RunsInTheShellWithHelpersFirstOnPath) {
  testing::TempDir dir;
  dir.write("hello", "#!/bin/sh\necho helper \"$@\" > \"$OUT\"\nexit 3\n");
  chmod(dir.file("hello").c_str(), 0755);
  setenv("OUT", dir.file("out").c_str(), 1);
  ShellInterpreter sh(dir.path());
  CommandResult r = sh.run("hello a  b ");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_FALSE(r.succeeded());
  EXPECT_EQ(dir.read("out"), "helper a b\n");
  EXPECT_TRUE(sh.run("true").succeeded());
  EXPECT_EQ(sh.run("kill -TERM $$").signal, SIGTERM);
  EXPECT_EQ(sh.run("no-such-program-here 2>/dev/null").exitStatus, 127);
}

}  // namespace
}  // namespace kel
