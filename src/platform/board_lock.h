// One run at a time in a board directory: an exclusive lock on the
// directory itself, so that no lock file is left behind; in a directory
// the run cannot read (mode 0311), on the file kel_lst.lock there.
#pragma once

#include <string>

namespace kel {

inline constexpr const char* kLockFile = "kel_lst.lock";

class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  enum class Outcome {
    kHeld,       // this process holds the lock until it ends
    kBusy,       // another process holds it: *holder is its number, or 0
    kLeftBusy,   // a run that has ended (*holder) holds it through a program it started
    kUnsupported // the file system keeps no such locks: *err says why
  };
  // Takes the lock on the current directory (or its lock file) without
  // waiting. The programs
  // the run starts inherit the descriptor, and with it the lock.
  Outcome acquire(long* holder, std::string* err);

 private:
  int fd_ = -1;
};

}  // namespace kel
