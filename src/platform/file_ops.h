// File operations the run relies on, named by path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// True when `path` names a regular file (read-only and hidden files count;
// directories and other kinds do not). Symbolic links are followed.
bool fileExists(const std::string& path);
// True when anything at all stands at `path`, a dangling link included.
bool pathExists(const std::string& path);

// Deletes `path`. A missing file is no error. Returns false (with the
// system's reason) when the file exists and cannot be deleted.
bool removeFile(const std::string& path, std::string* err = nullptr);

// Makes directory `path` for this user alone (mode 0700). Anything standing
// there already, a link included, makes it fail (EEXIST).
bool makePrivateDirectory(const std::string& path, std::string* err);
// Removes the empty directory `path`; a missing one is no error.
bool removeDirectory(const std::string& path, std::string* err = nullptr);

// Renames `from` to `to`, replacing `to`.
bool renameFile(const std::string& from, const std::string& to, std::string* err);

// Makes `to` a second name (hard link) of the file `from`.
bool linkFile(const std::string& from, const std::string& to, std::string* err);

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

// What tells a file rewritten from one left alone: its identity, size and
// time of modification (to the nanosecond, where the file system keeps it).
struct FileState {
  FileId id;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};
// Follows symbolic links; nothing when the file does not exist.
std::optional<FileState> fileState(const std::string& path);

// Two names of one file: the same device and inode, or, for files that do
// not exist yet, the same path once made absolute and normal (symbolic links
// of the directories followed).
bool sameFile(const std::string& a, const std::string& b);

// Creates `path` for writing; anything that stands there already, a
// symbolic link included, makes it fail (EEXIST). Returns the descriptor,
// or -1 with the system's reason.
int createNewFile(const std::string& path, std::string* err);

// The file `path` names when symbolic links are followed to their end: the
// path itself when it is no link. Relative link texts count from the link's
// directory. False with the reason when the links loop.
bool followLinks(const std::string& path, std::string* resolved, std::string* err);

// The directory part of `path` ("." for a bare name), and the last part.
std::string directoryOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// True when `path` itself (no link followed) is a directory.
bool isDirectory(const std::string& path);

// True when the group or other users may write to `path` (links followed).
bool writableByOthers(const std::string& path);

// Gives the file open as `fd` the permission bits of the file at `model`
// and, when run as root, its owner and group. Nothing when `model` does not
// exist, nor where the file system keeps no owner or mode (FAT, some FUSE
// and network mounts), as for a copy. False with the reason when a change
// fails otherwise.
bool copyOwnerAndMode(int fd, const std::string& model, std::string* err);

// Why `path` could not be replaced by renaming a file over it, or empty
// when it can (or does not exist yet): a directory, not a regular file, or
// another user's file in a sticky directory.
std::string replaceProblem(const std::string& path);

// Why no new file could be made in directory `dir` (the system's reason:
// missing, not a directory, not writable, a read-only file system), or
// empty when one can, as far as the permissions tell.
std::string newFileProblem(const std::string& dir);

// A file without a name in the current directory, for data the run puts
// aside while it works: nothing is left behind however the run ends.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile() { close(); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // False with the system's reason.
  bool create(std::string* err);
  // Appends the pieces, in order, at the end. False with the reason.
  bool append(const std::string_view* pieces, size_t count, std::string* err);
  // Reads `length` bytes from `offset`, all written before. False with the
  // reason.
  bool readAt(uint64_t offset, char* buf, size_t length, std::string* err);
  uint64_t size() const { return size_; }
  void close();

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The system's reason for errno `code`, e.g. "No such file or directory".
std::string systemReason(int code);

}  // namespace kel
