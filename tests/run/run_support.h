// Shared pieces of the run's tests: a scratch directory that becomes the
// current one, and a command interpreter that records the commands and does
// the sorting itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "support/temp_dir.h"

namespace kel::testing {

namespace fs = std::filesystem;


// A fresh directory, made the current one for the test's length.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  const fs::path& path() const { return path_; }

 private:
  fs::path old_, path_;
};

// Records every command. The two sort commands are carried out as the
// stand-in sorters do (ASCII letters folded to upper case, ties by raw
// bytes, line ends kept); any other command succeeds without doing anything.
class RecordingInterpreter : public CommandInterpreter {
 public:
  CommandResult run(const std::string& command) override;
  std::vector<std::string> commands;
  // Commands that exit with status 1 and write nothing.
  std::vector<std::string> failing;
  // Called with each command before it is carried out.
  std::function<void(const std::string&)> onRun;
  // When not negative: sort commands after this many succeed without
  // writing anything.
  int sortsToDo = -1;
};

}  // namespace kel::testing
