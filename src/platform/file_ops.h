// File operations the run relies on, named by path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kel {

// True when `path` names a regular file (read-only and hidden files count;
// directories and other kinds do not). Symbolic links are followed.
bool fileExists(const std::string& path);

// True when `path` itself is a regular file: not a symbolic link to one.
bool plainFileExists(const std::string& path);

// Deletes `path`. A missing file is no error. Returns false (with the
// system's reason) when the file exists and cannot be deleted.
bool removeFile(const std::string& path, std::string* err = nullptr);

// Renames `from` to `to`, replacing `to`.
bool renameFile(const std::string& from, const std::string& to, std::string* err);

// Makes `path` the current directory. False with the system's reason.
bool changeDirectory(const std::string& path, std::string* err);

// The identity of a file, so that two names of one file can be recognised.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};
// Follows symbolic links; nothing when the file does not exist.
std::optional<FileId> fileIdentity(const std::string& path);

// A fresh name beside `target` (same directory) for a temporary file that
// will be renamed to `target`: "<target>.kel-tmp.<pid>".
std::string temporaryNameFor(const std::string& target);

// The system's reason for errno `code`, e.g. "No such file or directory".
std::string systemReason(int code);

}  // namespace kel
