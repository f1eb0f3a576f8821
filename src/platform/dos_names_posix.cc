/*
 * Reads the host's directories and relates the process's current directory to the mapped drives.
 * forCurrentDirectory picks the current drive once, when the resolver is made, while
 * depthBelowDrive measures the current directory afresh on each call, giving hostForm the number
 * of leading ".." a relative name may keep.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/dos_names.h"

namespace kel {

namespace {

class HostDirectories : public DirectoryLookup {
 public:
  bool exists(const std::string& path) const override {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  // Appends to *names without emptying it; walk clears the list before each call.
  bool entries(const std::string& dir, std::vector<std::string>* names) const override {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    while (const dirent* e = readdir(d)) {
      std::string_view n = e->d_name;
      if (n != "." && n != "..") names->emplace_back(n);
    }
    closedir(d);
    return true;
  }
};

}  // namespace

const DirectoryLookup& hostDirectories() {
  // Resolvers keep a pointer to this object, so it has to outlive them.
  static const HostDirectories kHost;
  return kHost;
}

size_t NameResolver::depthBelowDrive() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const DriveMapping& d : drives_) {
    if (d.letter != currentDrive_) continue;
    fs::path cwd = fs::weakly_canonical(fs::current_path(ec), ec);
    if (ec) return 0;
    fs::path top = fs::weakly_canonical(fs::absolute(d.directory, ec), ec);
    if (ec) return 0;
    // Compares whole components, so /srv/bbs2 is not inside /srv/bbs; from /srv/bbs/files/new two
    // components remain, and the depth is 2.
    auto [end, where] = std::mismatch(top.begin(), top.end(), cwd.begin(), cwd.end());
    if (end != top.end()) return 0;
    size_t depth = 0;
    for (; where != cwd.end(); ++where) depth += !where->empty();
    return depth;
  }
  return 0;
}

NameResolver NameResolver::forCurrentDirectory(std::vector<DriveMapping> drives) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  char drive = 0;
  size_t depth = 0;
  if (!ec) {
    cwd = fs::weakly_canonical(cwd, ec);
    for (const DriveMapping& d : drives) {
      fs::path top = fs::weakly_canonical(fs::absolute(d.directory, ec), ec);
      if (ec) continue;
      // Inside `top`: every component of `top` leads cwd.
      auto [end, where] = std::mismatch(top.begin(), top.end(), cwd.begin(), cwd.end());
      (void)where;
      size_t n = static_cast<size_t>(std::distance(top.begin(), top.end()));
      // With C:=/srv and D:=/srv/bbs, a current directory of /srv/bbs/x picks D (3 components
      // against 2); on a tie the later mapping wins.
      if (end == top.end() && n >= depth) {
        depth = n;
        drive = d.letter;
      }
    }
  }
  return NameResolver(std::move(drives), drive);
}

}  // namespace kel
