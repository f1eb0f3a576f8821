// Whose links a name leads through: only this user's and root's are
// followed by the run.
#include "platform/link_owner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Each row is a chain of links in a scratch directory, each owned by the
// user given, ending at a file; the first link another user owns is named.
TEST(LinkOwner, TheFirstLinkAnotherUserOwnsOnTheWay) {
  const bool root = geteuid() == 0;
  const uid_t self = geteuid();
  struct Case {
    const char* name;
    std::vector<uid_t> owners;  // of the links, from the first name on
    int foreign;                // the link named, or -1 for none
    bool needsRoot;             // another user's link can only be made by root
  };
  for (const Case& c : {
           Case{"no link", {}, -1, false},
           Case{"this user's link", {self}, -1, false},
           Case{"this user's chain", {self, self}, -1, false},
           Case{"root's link", {0}, -1, true},
           Case{"another user's link", {kNobody}, 0, true},
           Case{"another user's link behind root's", {0, kNobody}, 1, true},
           Case{"a number with no user name", {4242}, 0, true},
       }) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;
    testing::TempDir dir;
    std::string next = dir.write("file", "x");
    // Made from the last link back to the first.
    std::vector<std::string> links(c.owners.size());
    for (size_t i = c.owners.size(); i-- > 0;) {
      links[i] = dir.file("link" + std::to_string(i));
      // The first relative, the others absolute: both are followed.
      const std::string text = i == 0 ? fs::path(next).filename().string() : next;
      ASSERT_EQ(symlink(text.c_str(), links[i].c_str()), 0);
      if (root) {
        ASSERT_EQ(lchown(links[i].c_str(), c.owners[i], c.owners[i]), 0);
      }
      next = links[i];
    }
    std::optional<ForeignLink> found = foreignLinkOn(next);
    if (c.foreign < 0) {
      EXPECT_FALSE(found.has_value()) << found->link;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->link, links[static_cast<size_t>(c.foreign)]);
    EXPECT_EQ(found->owner, c.owners[static_cast<size_t>(c.foreign)]);
    EXPECT_EQ(ownerText(*found), found->owner == kNobody ? "nobody (uid 65534)" : "uid 4242");
  }
  if (!root) GTEST_SKIP() << "links of root and of another user need root to make them";
}

// A link at a directory part of the name counts as one at its last part,
// however the name reaches it (after "..", behind a link of this user's).
TEST(LinkOwner, LinksAtDirectoryPartsOfTheName) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root to make them";
  struct Case {
    const char* name;
    std::vector<const char*> links;  // "LINK>TARGET:OWNER", in the scratch directory
    const char* path;                // asked of, in the scratch directory
    const char* foreign;             // the link named, or null for none
  };
  for (const Case& c : {
           Case{"another user's directory link", {"dir>real:65534"}, "dir/file", "dir"},
           Case{"root's directory link", {"dir>real:0"}, "dir/file", nullptr},
           Case{"after a \"..\"", {"dir>real:65534"}, "real/../dir/file", "dir"},
           Case{"behind root's link", {"dir>real:65534", "up>dir/file:0"}, "up", "dir"},
           Case{"a part behind a part", {"dir>real:0", "real/sub>.:65534"}, "dir/sub/file",
                "real/sub"},
       }) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    fs::create_directory(dir.file("real"));
    dir.write("real/file", "x");
    for (const std::string planted : c.links) {
      const size_t arrow = planted.find('>'), colon = planted.rfind(':');
      const std::string link = dir.file(planted.substr(0, arrow));
      ASSERT_EQ(symlink(planted.substr(arrow + 1, colon - arrow - 1).c_str(), link.c_str()), 0);
      const uid_t owner = static_cast<uid_t>(std::stoul(planted.substr(colon + 1)));
      ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
    }
    std::optional<ForeignLink> found = foreignLinkOn(dir.file(c.path));
    if (!c.foreign) {
      EXPECT_FALSE(found.has_value()) << found->link;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->link, dir.file(c.foreign));
  }
}

// A link that ends nowhere or loops is no other user's: followLinks tells
// those apart.
TEST(LinkOwner, DanglingAndLoopingLinksOfThisUser) {
  testing::TempDir dir;
  ASSERT_EQ(symlink("missing", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(symlink("b", dir.file("a").c_str()), 0);
  ASSERT_EQ(symlink("a", dir.file("b").c_str()), 0);
  EXPECT_FALSE(foreignLinkOn(dir.file("dangling")).has_value());
  EXPECT_FALSE(foreignLinkOn(dir.file("a")).has_value());
  EXPECT_FALSE(foreignLinkOn(dir.file("missing")).has_value());
}

}  // namespace
}  // namespace kel
