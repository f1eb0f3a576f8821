#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/file_ops.h"

namespace kel {

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool plainFileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removeFile(const std::string& path, std::string* err) {
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool renameFile(const std::string& from, const std::string& to, std::string* err) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

bool changeDirectory(const std::string& path, std::string* err) {
  if (::chdir(path.c_str()) == 0) return true;
  if (err) *err = systemReason(errno);
  return false;
}

std::optional<FileId> fileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string temporaryNameFor(const std::string& target) {
  return target + ".kel-tmp." + std::to_string(getpid());
}

std::string systemReason(int code) {
  char buf[256];
  // The GNU strerror_r returns its text; the XSI one fills buf.
  auto result = strerror_r(code, buf, sizeof buf);
  if constexpr (std::is_same_v<decltype(result), char*>) {
    return result;
  } else {
    return result == 0 ? buf : "error " + std::to_string(code);
  }
}

}  // namespace kel
