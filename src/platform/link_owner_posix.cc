#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/file_ops.h"
#include "platform/link_owner.h"

namespace kel {

namespace {

std::string userName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

}  // namespace

std::optional<ForeignLink> foreignLinkOn(const std::string& path) {
  const uid_t self = geteuid();
  std::string current = path;
  // As many links as followLinks follows; a loop is its error to tell.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (st.st_uid != self && st.st_uid != 0) {
      return ForeignLink{current, static_cast<uint32_t>(st.st_uid), userName(st.st_uid)};
    }
    std::string next;
    char text[4096];
    ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
    if (n < 0) return std::nullopt;
    std::string target(text, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      std::string dir = directoryOf(current);
      target = (dir == "." && current.find('/') == std::string::npos ? "" : dir + "/") + target;
    }
    // The link read must be the one whose owner was looked at: one put in
    // its place meanwhile is looked at again.
    struct stat again;
    if (lstat(current.c_str(), &again) != 0 || again.st_ino != st.st_ino ||
        again.st_dev != st.st_dev) {
      continue;
    }
    current = std::move(target);
  }
  return std::nullopt;
}

std::string ownerText(const ForeignLink& link) {
  const std::string uid = "uid " + std::to_string(link.owner);
  return link.ownerName.empty() ? uid : link.ownerName + " (" + uid + ")";
}

}  // namespace kel
