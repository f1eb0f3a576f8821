// Write beside, then replace: a file's new contents go to a temporary
// beside it, which is fsynced and renamed over the file once whole, or
// removed. Nothing reads a half-written file, and after a crash the file
// is the old one or the new one. (journal.h holds the temporary's name and
// the guarantees it keeps.)
#pragma once

#include <string>
#include <string_view>

namespace kel {

class Journal;

class ReplaceFile {
 public:
  ReplaceFile() = default;
  ~ReplaceFile() { discard(); }
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // What failed, for the caller's message.
  enum class Failure {
    kNone,
    kTarget,        // the file cannot be replaced (links in a loop, a directory, ...)
    kJournal,       // the journal cannot be written
    kTemporary,     // no temporary can be made beside it
    kOwnerAndMode,  // the temporary cannot take the file's owner and mode
  };

  struct Options {
    // Where the temporary is announced before it is made; none: nowhere.
    Journal* journal = nullptr;
    // The file whose owner and mode the new one takes; empty: the file
    // replaced, when it exists.
    std::string model;
  };

  // Follows `target`'s links once (a document linked into another
  // directory stays linked: the file it names is replaced), checks that
  // file can be replaced, and creates the temporary beside it with
  // O_EXCL|O_NOFOLLOW (nothing standing there is opened), with the file's
  // owner (when run as root) and mode. False with the system's reason.
  bool begin(const std::string& target, std::string* err) { return begin(target, Options{}, err); }
  bool begin(const std::string& target, const Options& options, std::string* err);
  Failure failure() const { return failure_; }

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // The file replaced (links followed) and its temporary.
  const std::string& file() const { return file_; }
  const std::string& temporary() const { return temporary_; }

  // Appends bytes to the temporary. False with the reason.
  bool write(std::string_view bytes, std::string* err);
  // The temporary fsynced and closed, whole on disk. False with the reason.
  bool close(std::string* err);
  // close(), then the temporary renamed over the file and the directory
  // fsynced. False with the reason (the temporary stays for discard()).
  bool commit(std::string* err);
  // The temporary removed, if it stands.
  void discard();

 private:
  int fd_ = -1;
  std::string file_, temporary_;
  Failure failure_ = Failure::kNone;
  bool whole_ = false;  // closed after an fsync
};

// fsyncs directory `dir` so that renames and new names in it survive a
// crash. Best effort: a directory the run may search but not read (mode
// 0311) cannot be opened for it.
void syncDirectory(const std::string& dir);

}  // namespace kel
