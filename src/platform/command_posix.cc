#include <fcntl.h>
#include <poll.h>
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

std::string commandFailure(const std::string& command, const CommandResult& r) {
  const std::string quoted = "\"" + command + "\"";
  if (!r.started) return quoted + " cannot be started: " + r.error;
  if (std::string own = r.words(); !own.empty()) {
    return own + (r.signal != 0 ? " (killed by signal " + std::to_string(r.signal) + ")"
                                : " (exit status " + std::to_string(r.exitStatus) + ")");
  }
  if (r.signal != 0) return quoted + " killed by signal " + std::to_string(r.signal);
  return quoted + " exited with status " + std::to_string(r.exitStatus);
}

namespace {

struct WaitCall {
  pid_t pid;
  int* status;
};

long waitForChild(void* arg) {
  auto* w = static_cast<WaitCall*>(arg);
  return waitpid(w->pid, w->status, 0);
}

struct PollCall {
  pollfd* fd;
  int timeoutMs;
};

long pollOnce(void* arg) {
  auto* p = static_cast<PollCall*>(arg);
  return poll(p->fd, 1, p->timeoutMs);
}

// True once the child has ended (it is not reaped here).
bool childEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool plainWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("._/+,:@-", c) != nullptr;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Starts `program` with `argv` in a process group of its own, so that a
// termination signal can be passed on to everything it started, not to the
// shell alone. Returns posix_spawn's error code.
int spawnInOwnGroup(pid_t* pid, const char* program, char* const argv[], char* const env[],
                    const posix_spawn_file_actions_t* actions) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawn(pid, program, actions, &attr, argv, env);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// The direct start of a simple command naming a helper program; false when
// the line is not one, or the start failed.
bool spawnDirectly(const std::string& command, const std::string& helperDir,
                   char* const env[], int errFd, pid_t* pid) {
  std::optional<SimpleCommand> simple = parseSimpleCommand(command);
  if (!simple || simple->words[0].find('/') != std::string::npos) return false;
  std::string program = helperDir + "/" + simple->words[0];
  if (!fileExists(program) || access(program.c_str(), X_OK) != 0) return false;

  std::vector<char*> argv;
  for (std::string& w : simple->words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input first: should it fail to open, nothing has been created, and the
  // shell then runs the line its own way.
  if (!simple->input.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, simple->input.c_str(), O_RDONLY, 0);
  }
  if (!simple->output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, simple->output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  int rc = spawnInOwnGroup(pid, program.c_str(), argv.data(), env, &actions);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

// Reads the child's standard error until every writer has closed it, or the
// child has ended (a program it left behind may hold the pipe for longer),
// keeping the last kSaidLimit bytes.
template <typename OnSignal>
void readUntilEnd(int fd, pid_t pid, std::string* said, OnSignal passOnTermination,
                  const bool& forwarded) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    PollCall call{&p, 200};
    long ready = forwarded ? pollOnce(&call) : interruptibleCall(pollOnce, &call);
    if (ready < 0) {
      if (errno != EINTR) return;
      passOnTermination();
      continue;
    }
    if (ready == 0) {
      if (!childEnded(pid)) continue;
      // Ended: what it wrote last is in the pipe already.
      p.revents = 0;
      if (poll(&p, 1, 0) <= 0) return;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    said->append(buf, static_cast<size_t>(n));
    if (said->size() > 2 * CommandResult::kSaidLimit) {
      said->erase(0, said->size() - CommandResult::kSaidLimit);
    }
  }
}

}  // namespace

std::optional<SimpleCommand> parseSimpleCommand(std::string_view line) {
  SimpleCommand cmd;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && blank(line[i])) ++i;
    if (i == n) break;
    std::string* target = nullptr;
    if (line[i] == '<' || line[i] == '>') {
      target = line[i] == '<' ? &cmd.input : &cmd.output;
      if (!target->empty()) return std::nullopt;  // a second one
      ++i;
      while (i < n && blank(line[i])) ++i;
    }
    size_t start = i;
    while (i < n && plainWordChar(line[i])) ++i;
    // A word must end at a blank or the end of the line; "2>x", "a;b", "$x"
    // and the like are the shell's.
    if (i == start || (i < n && !blank(line[i]))) return std::nullopt;
    std::string word(line.substr(start, i - start));
    if (target) {
      *target = std::move(word);
    } else {
      cmd.words.push_back(std::move(word));
    }
  }
  if (cmd.words.empty()) return std::nullopt;
  return cmd;
}

std::string shellQuoted(std::string_view word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && plainWordChar(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

ShellInterpreter::ShellInterpreter(std::string helperDir) : helperDir_(std::move(helperDir)) {
  const char* userPath = std::getenv("PATH");
  path_ = "PATH=" + helperDir_;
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

  CommandResult result;
  // Without the pipe (no descriptors left) the program writes where we do.
  int errPipe[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0) errPipe[0] = errPipe[1] = -1;
  pid_t pid;
  if (!spawnDirectly(command, helperDir_, env.data(), errPipe[1], &pid)) {
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    std::string text = command;
    char* argv[] = {sh, dashC, text.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errPipe[1] >= 0) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    int rc = spawnInOwnGroup(&pid, sh, argv, env.data(), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      for (int fd : errPipe)
        if (fd >= 0) ::close(fd);
      result.error = systemReason(rc);
      return result;
    }
  }
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  result.started = true;
  int status = 0;
  bool forwarded = false;
  auto passOnTermination = [&] {
    // A termination signal sent to us alone is passed on, and the child is
    // still waited for, so that no program is left running behind us.
    if (int sig = pendingTermination(); sig != 0 && !forwarded) {
      kill(-pid, sig);
      forwarded = true;
    }
  };
  passOnTermination();  // one that came while starting it
  if (errPipe[0] >= 0) {
    readUntilEnd(errPipe[0], pid, &result.said, passOnTermination, forwarded);
    ::close(errPipe[0]);
  }
  WaitCall wait{pid, &status};
  // Once the signal is passed on, the child is waited for to its end.
  while ((forwarded ? waitForChild(&wait) : interruptibleCall(waitForChild, &wait)) < 0) {
    if (errno != EINTR) {
      result.error = systemReason(errno);
      return result;
    }
    passOnTermination();
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::string CommandResult::words() const {
  constexpr size_t kLimit = 300;
  std::string out;
  for (size_t at = 0; at < said.size();) {
    size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    std::string_view line(said.data() + at, end - at);
    while (!line.empty() && std::strchr(" \t\r", line.back())) line.remove_suffix(1);
    while (!line.empty() && std::strchr(" \t", line.front())) line.remove_prefix(1);
    if (!line.empty()) {
      if (!out.empty()) out += "; ";
      out += line;
    }
    at = end + 1;
  }
  if (out.size() > kLimit) out = "..." + out.substr(out.size() - kLimit);
  return out;
}

std::string helperDirectory(std::string_view fromProgramDir) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string(fromProgramDir);
  return (exe.parent_path() / fromProgramDir).lexically_normal().string();
}

}  // namespace kel
