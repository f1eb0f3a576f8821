#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/command.h"
#include "platform/file_ops.h"
#include "platform/signals.h"

extern char** environ;

namespace kel {

ShellInterpreter::ShellInterpreter(std::string helperDir) {
  const char* userPath = std::getenv("PATH");
  path_ = "PATH=" + helperDir;
  path_ += ":";
  path_ += userPath && *userPath ? userPath : "/usr/local/bin:/usr/bin:/bin";
}

CommandResult ShellInterpreter::run(const std::string& command) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) != 0) env.push_back(*e);
  }
  env.push_back(path_.data());
  env.push_back(nullptr);

  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dashC, text.data(), nullptr};

  CommandResult result;
  pid_t pid;
  int rc = posix_spawn(&pid, sh, nullptr, nullptr, argv, env.data());
  if (rc != 0) {
    result.error = systemReason(rc);
    return result;
  }
  result.started = true;
  int status = 0;
  bool forwarded = false;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = systemReason(errno);
      return result;
    }
    // A termination signal sent to us alone is passed on, and the child is
    // still waited for, so that no program is left running behind us.
    if (int sig = pendingTermination(); sig != 0 && !forwarded) {
      kill(pid, sig);
      forwarded = true;
    }
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::string helperDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "libexec/kel_lst";
  return (exe.parent_path().parent_path() / "libexec" / "kel_lst").string();
}

}  // namespace kel
