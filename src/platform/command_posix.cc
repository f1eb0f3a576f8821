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

namespace {

struct WaitCall {
  pid_t pid;
  int* status;
};

long waitForChild(void* arg) {
  auto* w = static_cast<WaitCall*>(arg);
  return waitpid(w->pid, w->status, 0);
}

}  // namespace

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

  // The command runs in a process group of its own, so that a termination
  // signal can be passed on to everything it started, not to the shell alone.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  CommandResult result;
  pid_t pid;
  int rc = posix_spawn(&pid, sh, nullptr, &attr, argv, env.data());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.error = systemReason(rc);
    return result;
  }
  result.started = true;
  int status = 0;
  bool forwarded = false;
  if (int sig = pendingTermination(); sig != 0) {  // came while starting it
    kill(-pid, sig);
    forwarded = true;
  }
  WaitCall wait{pid, &status};
  // Once the signal is passed on, the child is waited for to its end.
  while ((forwarded ? waitForChild(&wait) : interruptibleCall(waitForChild, &wait)) < 0) {
    if (errno != EINTR) {
      result.error = systemReason(errno);
      return result;
    }
    // A termination signal sent to us alone is passed on, and the child is
    // still waited for, so that no program is left running behind us.
    if (int sig = pendingTermination(); sig != 0 && !forwarded) {
      kill(-pid, sig);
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
