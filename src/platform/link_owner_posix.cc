#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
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

void appendParts(std::string_view text, std::deque<std::string>* parts, bool front) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    std::string part(text.substr(start, slash - start));
    if (!part.empty() && part != ".") found.push_back(std::move(part));
    start = slash + 1;
  }
  if (front) {
    parts->insert(parts->begin(), found.begin(), found.end());
  } else {
    parts->insert(parts->end(), found.begin(), found.end());
  }
}

bool trusted(uid_t owner) { return owner == geteuid() || owner == 0; }

}  // namespace

std::optional<ForeignLink> foreignLinkOn(const std::string& path) {
  // The name walked part by part as the kernel walks it, so that a link at
  // a directory part is looked at as one at the last part is. `done` holds
  // no link: a ".." after it goes back one part.
  std::string done = !path.empty() && path[0] == '/' ? "/" : "";
  std::deque<std::string> parts;
  appendParts(path, &parts, false);
  // As many links as followLinks follows; a loop is its error to tell.
  int hops = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == "..") {
      const size_t slash = done.find_last_of('/');
      const std::string last = slash == std::string::npos ? done : done.substr(slash + 1);
      if (done.empty() || last == "..") {
        done += done.empty() ? ".." : "/..";
      } else if (done != "/") {
        done = slash == std::string::npos ? "" : slash == 0 ? "/" : done.substr(0, slash);
      }
      continue;
    }
    const std::string current =
        done.empty() ? part : done == "/" ? "/" + part : done + "/" + part;
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) {
      // Not a directory with parts to come: the open's error to tell.
      if (!parts.empty() && !S_ISDIR(st.st_mode)) return std::nullopt;
      done = current;
      continue;
    }
    if (!trusted(st.st_uid)) {
      return ForeignLink{current, static_cast<uint32_t>(st.st_uid), userName(st.st_uid)};
    }
    if (++hops > 40) return std::nullopt;
    char text[4096];
    ssize_t n = readlink(current.c_str(), text, sizeof text - 1);
    if (n <= 0) return std::nullopt;
    // The link read must be the one whose owner was looked at: one put in
    // its place meanwhile is looked at again.
    struct stat again;
    if (lstat(current.c_str(), &again) != 0 || again.st_ino != st.st_ino ||
        again.st_dev != st.st_dev) {
      parts.push_front(std::move(part));
      continue;
    }
    const std::string_view target(text, static_cast<size_t>(n));
    if (target[0] == '/') done = "/";
    appendParts(target, &parts, true);
  }
  return std::nullopt;
}

std::string userText(uint32_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  const std::string name = userName(uid);
  return name.empty() ? number : name + " (" + number + ")";
}

std::string ownerText(const ForeignLink& link) {
  const std::string uid = "uid " + std::to_string(link.owner);
  return link.ownerName.empty() ? uid : link.ownerName + " (" + uid + ")";
}

std::optional<uint32_t> foreignOwnerOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || trusted(st.st_uid)) return std::nullopt;
  return static_cast<uint32_t>(st.st_uid);
}

}  // namespace kel
