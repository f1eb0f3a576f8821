/*
 * Replaces a file by filling a temporary and renaming it over the target, so the old contents
 * stand until the new ones are on disk. begin() must succeed before write(); commit() closes and
 * renames, while discard() drops an unfinished temporary. They share fd_ and temporary_, which
 * record what is still open and what is left to remove.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/journal.h"
#include "platform/replace_file.h"
#include "platform/signals.h"

namespace kel {

// Makes the rename itself durable; errors are ignored, since the new file is already in place.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

bool ReplaceFile::begin(const std::string& target, const Options& options, std::string* err) {
  discard();
  whole_ = false;
  // Set ahead of each step, so an early return leaves the failed step for createDocument() to word
  // its message by.
  failure_ = Failure::kTarget;
  if (!followLinks(target, &file_, err)) return false;
  if (std::string problem = replaceProblem(file_); !problem.empty()) {
    *err = problem;
    return false;
  }
  failure_ = Failure::kJournal;
  const std::string name = temporaryNameFor(file_);
  // Nothing standing there is journaled, so none of it is ever removed.
  failure_ = Failure::kTemporary;
  if (!nameIsFree(name, err)) return false;
  failure_ = Failure::kJournal;
  if (options.journal && !options.journal->record({JournalEntry::Kind::kTemporary, name, ""}, err)) {
    return false;
  }
  failure_ = Failure::kTemporary;
  fd_ = createNewFile(name, err);
  if (fd_ < 0) return false;
  // Kept only once creation succeeded, so discard() never unlinks a file this object did not make.
  temporary_ = name;
  failure_ = Failure::kOwnerAndMode;
  if (!copyOwnerAndMode(fd_, options.model.empty() ? file_ : options.model, err)) {
    discard();
    return false;
  }
  failure_ = Failure::kNone;
  return true;
}

bool ReplaceFile::write(std::string_view bytes, std::string* err) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // An interrupted write is retried unless a termination signal is pending; then it fails with
    // EINTR.
    if (n < 0 && errno == EINTR && pendingTermination() == 0) continue;
    if (n < 0) {
      *err = systemReason(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReplaceFile::close(std::string* err) {
  // A repeated call, as when commit() follows close(), returns the first call's outcome.
  if (fd_ < 0) {
    if (!whole_) *err = systemReason(EBADF);
    return whole_;
  }
  // Whole on disk before any rename can make it the file.
  bool ok = fsync(fd_) == 0;
  // Saved before ::close() can overwrite the fsync error.
  int code = errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    code = errno;
  }
  fd_ = -1;
  whole_ = ok;
  if (!ok) *err = systemReason(code);
  return ok;
}

bool ReplaceFile::commit(std::string* err) {
  if (!close(err)) return false;
  if (!renameFile(temporary_, file_, err)) return false;
  // The name is gone after the rename, so a later discard() must not unlink it.
  temporary_.clear();
  syncDirectory(directoryOf(file_));
  return true;
}

void ReplaceFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace kel
