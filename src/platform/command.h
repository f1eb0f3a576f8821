// Running one command line through the command interpreter and waiting for it.
#pragma once

#include <string>

namespace kel {

struct CommandResult {
  bool started = false;  // false: the interpreter could not be started
  int exitStatus = -1;   // the command's exit status (0 to 255) when it exited
  int signal = 0;        // the signal that ended it, or 0
  std::string error;     // why it could not be started, or empty
  bool succeeded() const { return started && signal == 0 && exitStatus == 0; }
};

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  virtual CommandResult run(const std::string& command) = 0;
};

// /bin/sh -c "<command>" in the current directory. The child's PATH starts
// with the program's helper directory, then the user's PATH, so the command
// texts name the stand-in programs as they stand.
class ShellInterpreter : public CommandInterpreter {
 public:
  explicit ShellInterpreter(std::string helperDir);
  CommandResult run(const std::string& command) override;

 private:
  std::string path_;  // the PATH given to the child
};

// The helper directory of the running program: <dir of exe>/../libexec/kel_lst.
std::string helperDirectory();

}  // namespace kel
