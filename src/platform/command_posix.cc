#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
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

// The terminal's foreground, handed to a helper that stopped because it
// wants the terminal (SIGTTOU, SIGTTIN: `stty tostop`, or a read), and
// taken back once it has ended.
class Foreground {
 public:
  ~Foreground() {
    if (fd_ < 0) return;
    // Now in the background ourselves: taking the terminal back would stop
    // us with SIGTTOU.
    sigset_t ttou, previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(fd_, getpgrp());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd_);
  }
  bool given() const { return fd_ >= 0; }
  // Only when the terminal is ours to give: we are in its foreground.
  void giveTo(pid_t group) {
    if (fd_ >= 0) return;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (tcgetpgrp(fd) != getpgrp() || tcsetpgrp(fd, group) != 0) {
      ::close(fd);
      return;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool plainWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("._/+,:@-", c) != nullptr;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Starts `program` with `argv` in a process group of its own, so that a
// termination signal can be passed on to everything it started, not to the
// shell alone. Returns posix_spawn's error code.
int spawnInOwnGroup(pid_t* pid, const char* program, char* const argv[], char* const env[],
                    const posix_spawn_file_actions_t* actions, const sigset_t* mask) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETPGROUP;
  if (mask) {
    flags |= POSIX_SPAWN_SETSIGMASK;
    posix_spawnattr_setsigmask(&attr, mask);
  }
  posix_spawnattr_setflags(&attr, flags);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawn(pid, program, actions, &attr, argv, env);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// The direct start of a simple command naming a helper program; false when
// the line is not one, or the start failed. With `outToPipe` its standard
// output goes to errFd as well, unless the line redirects it.
bool spawnDirectly(const std::string& command, const std::string& helperDir,
                   const std::string& directory, char* const env[], int errFd, bool outToPipe,
                   pid_t* pid, const sigset_t* mask) {
  std::optional<SimpleCommand> simple = parseSimpleCommand(command);
  if (!simple || simple->words[0].find('/') != std::string::npos) return false;
  std::string program = helperDir + "/" + simple->words[0];
  if (!fileExists(program) || access(program.c_str(), X_OK) != 0) return false;

  std::vector<char*> argv;
  for (std::string& w : simple->words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The directory before the redirections, which name files in it.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  // Input first: should it fail to open, nothing has been created, and the
  // shell then runs the line its own way.
  if (!simple->input.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, simple->input.c_str(), O_RDONLY, 0);
  }
  // The actions apply in order: a ">file" opened after this takes fd 1 back.
  if (outToPipe && errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 1);
  if (!simple->output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, simple->output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  int rc = spawnInOwnGroup(pid, program.c_str(), argv.data(), env, &actions, mask);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

// Takes what the child's standard error pipe holds now, keeping the last
// kSaidLimit bytes. False once every writer has closed it.
bool readAvailable(int fd, std::string* said) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    said->append(buf, static_cast<size_t>(n));
    if (said->size() > 2 * CommandResult::kSaidLimit) {
      said->erase(0, said->size() - CommandResult::kSaidLimit);
    }
  }
}

// A program that takes a while is told of once: the caller may draw then,
// with the signals let in.
class Patience {
 public:
  explicit Patience(const std::function<void()>* whenSlow) : whenSlow_(whenSlow) {
    if (whenSlow_) clock_gettime(CLOCK_MONOTONIC, &began_);
  }
  // How long the next wait may last in *limit (-1: as long as it takes).
  // False when the caller was told just now: the children are looked at
  // again before any wait.
  bool waitLimit(SignalsHeld& held, int* limit) {
    *limit = -1;
    if (!whenSlow_) return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited =
        (now.tv_sec - began_.tv_sec) * 1000L + (now.tv_nsec - began_.tv_nsec) / 1'000'000L;
    constexpr int kPatience = CommandInterpreter::kPatienceMillis;
    if (waited >= kPatience) {
      held.letIn(*whenSlow_);
      whenSlow_ = nullptr;
      return false;
    }
    *limit = static_cast<int>(kPatience - waited);
    return true;
  }

 private:
  const std::function<void()>* whenSlow_;
  timespec began_{};
};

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

bool ShellInterpreter::spawn(const std::string& command, const std::string& directory,
                             bool offTerminal, pid_t* pid, int* errFd, CommandResult* result,
                             const sigset_t* mask) {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "PATH=", 5) != 0) env.push_back(*e);
  }
  env.push_back(path_.data());
  env.push_back(nullptr);

  // Without the pipe (no descriptors left) the program writes where we do.
  int errPipe[2] = {-1, -1};
  if (pipe2(errPipe, O_CLOEXEC) != 0) errPipe[0] = errPipe[1] = -1;
  // Standard output that would be the terminal joins standard error: the
  // screen is the run's while commands work beside it.
  const bool outToPipe = offTerminal && errPipe[1] >= 0 && isatty(STDOUT_FILENO);
  if (!spawnDirectly(command, helperDir_, directory, env.data(), errPipe[1], outToPipe, pid,
                     mask)) {
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    std::string text = command;
    char* argv[] = {sh, dashC, text.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (outToPipe) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 1);
    if (errPipe[1] >= 0) posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    int rc = spawnInOwnGroup(pid, sh, argv, env.data(), &actions, mask);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      for (int fd : errPipe)
        if (fd >= 0) ::close(fd);
      result->error = systemReason(rc);
      return false;
    }
  }
  if (errPipe[1] >= 0) ::close(errPipe[1]);
  *errFd = errPipe[0];
  if (*errFd >= 0) fcntl(*errFd, F_SETFL, fcntl(*errFd, F_GETFL) | O_NONBLOCK);
  result->started = true;
  return true;
}

CommandResult ShellInterpreter::runOne(const std::string& command,
                                       const std::function<void()>* whenSlow) {
  watchChildren();
  Patience patience(whenSlow);
  CommandResult result;
  pid_t pid;
  int errFd = -1;
  if (!spawn(command, "", false, &pid, &errFd, &result)) return result;
  int status = 0;
  {
    // From here on no signal can come between a look at the child and the
    // wait for the next change: the waits let them in.
    SignalsHeld held;
    Foreground terminal;
    bool forwarded = false, ended = false, listening = errFd >= 0;
    for (;;) {
      // A termination signal sent to us alone is passed on, and the child
      // is still waited for, so that no program is left running behind us.
      if (int sig = pendingTermination(); sig != 0 && !forwarded) {
        kill(-pid, sig);
        kill(-pid, SIGCONT);  // a stopped child must be running to end
        forwarded = true;
      }
      pid_t r = ended ? pid : waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (r == pid && !ended && WIFSTOPPED(status)) {
        // A helper that wants the terminal is given it; any stopped helper
        // is continued, or the run would wait for ever.
        int stop = WSTOPSIG(status);
        if (stop == SIGTTOU || stop == SIGTTIN) terminal.giveTo(pid);
        kill(-pid, SIGCONT);
        continue;
      }
      if (r < 0 && errno != EINTR) {
        result.error = systemReason(errno);
        if (errFd >= 0) ::close(errFd);
        return result;
      }
      ended = r == pid;
      if (listening) listening = readAvailable(errFd, &result.said);
      // Once it has ended, what it wrote last is in the pipe already; a
      // program it left behind may hold the pipe open for longer.
      if (ended) break;
      int limit;
      if (!patience.waitLimit(held, &limit)) continue;
      if (listening) {
        held.waitReadable(errFd, limit);
      } else {
        held.waitForSignal(limit);
      }
    }
    if (errFd >= 0) ::close(errFd);
    // With the terminal the helper's, the interrupt and quit keys went to
    // it: they were meant for the run.
    if (terminal.given() && WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
      raise(WTERMSIG(status));
    }
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

namespace {

void setResult(int status, CommandResult* r) {
  if (WIFEXITED(status)) {
    r->exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r->signal = WTERMSIG(status);
  }
}

}  // namespace

struct ShellInterpreter::PendingStart {
  std::string command, directory;
  sigset_t mask{};  // the caller's, which the command gets
  // Under the starter's lock:
  bool made = false;
  pid_t pid = -1;
  int errFd = -1;
  CommandResult result;
};

struct ShellInterpreter::Starter {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::shared_ptr<PendingStart>> queue;
  bool stopping = false;
  std::thread thread;
};

struct ShellInterpreter::Terminal {
  Foreground foreground;
};

ShellInterpreter::~ShellInterpreter() {
  abandonAll();
  if (starter_) {
    {
      std::lock_guard<std::mutex> held(starter_->lock);
      starter_->stopping = true;
    }
    starter_->changed.notify_all();
    starter_->thread.join();
  }
}

void ShellInterpreter::startLoop() {
  Starter& s = *starter_;
  for (;;) {
    std::shared_ptr<PendingStart> p;
    {
      std::unique_lock<std::mutex> held(s.lock);
      s.changed.wait(held, [&s] { return s.stopping || !s.queue.empty(); });
      if (s.queue.empty()) return;
      p = std::move(s.queue.front());
      s.queue.pop_front();
    }
    pid_t pid = -1;
    int errFd = -1;
    CommandResult result;
    try {
      if (!spawn(p->command, p->directory, true, &pid, &errFd, &result, &p->mask)) pid = -1;
    } catch (const std::bad_alloc&) {
      result.error = systemReason(ENOMEM);
      pid = -1;
    }
    {
      std::lock_guard<std::mutex> held(s.lock);
      p->pid = pid;
      p->errFd = errFd;
      p->result = std::move(result);
      p->made = true;
    }
    s.changed.notify_all();
  }
}

int ShellInterpreter::start(const std::string& command, const std::string& directory) {
  watchChildren();
  Child c;
  c.id = nextId_++;
  if (!starter_) {
    try {
      starter_ = std::make_unique<Starter>();
      starter_->thread = threadTakingNoSignal([this] { startLoop(); });
    } catch (const std::system_error&) {  // no thread to be had
      starter_.reset();
    }
  }
  if (starter_) {
    auto p = std::make_shared<PendingStart>();
    p->command = command;
    p->directory = directory;
    pthread_sigmask(SIG_SETMASK, nullptr, &p->mask);
    {
      std::lock_guard<std::mutex> held(starter_->lock);
      starter_->queue.push_back(p);
    }
    starter_->changed.notify_all();
    c.pending = std::move(p);
  } else if (!spawn(command, directory, true, &c.pid, &c.errFd, &c.result)) {
    c.ended = true;
  }
  children_.push_back(std::move(c));
  return children_.back().id;
}

bool ShellInterpreter::settle(Child& c, bool wait) {
  if (!c.pending) return true;
  {
    std::unique_lock<std::mutex> held(starter_->lock);
    if (!c.pending->made) {
      if (!wait) return false;
      starter_->changed.wait(held, [&c] { return c.pending->made; });
    }
    c.pid = c.pending->pid;
    c.errFd = c.pending->errFd;
    c.result = std::move(c.pending->result);
  }
  c.pending.reset();
  if (c.pid < 0) c.ended = true;  // could not be started: result.error says why
  return true;
}

void ShellInterpreter::pollChildren() {
  const int sig = pendingTermination();
  for (Child& c : children_) {
    if (!settle(c, false)) continue;  // looked at once it is made
    if (!c.ended && sig != 0 && !c.forwarded) {
      // A termination signal sent to us alone is passed on; each child is
      // still waited for.
      kill(-c.pid, sig);
      kill(-c.pid, SIGCONT);
      c.forwarded = true;
    }
    if (!c.ended) {
      int status = 0;
      pid_t r = waitpid(c.pid, &status, WNOHANG | WUNTRACED);
      if (r == c.pid && WIFSTOPPED(status)) {
        // One that wants the terminal is given it, one at a time; any other
        // stop is ended at once, or the run would wait for ever.
        const int stop = WSTOPSIG(status);
        if ((stop == SIGTTOU || stop == SIGTTIN) && terminalFor_ >= 0 && terminalFor_ != c.pid) {
          c.wantsTerminal = true;
          continue;
        }
        if (stop == SIGTTOU || stop == SIGTTIN) {
          if (!terminal_) terminal_ = std::make_unique<Terminal>();
          terminal_->foreground.giveTo(c.pid);
          terminalFor_ = c.pid;
        }
        kill(-c.pid, SIGCONT);
      } else if (r == c.pid) {
        c.ended = true;
        c.status = status;
        setResult(status, &c.result);
      } else if (r < 0 && errno != EINTR) {
        c.ended = true;
        c.result.error = systemReason(errno);
        c.result.started = false;
      }
    }
    if (c.errFd >= 0 && !readAvailable(c.errFd, &c.result.said)) {
      ::close(c.errFd);
      c.errFd = -1;
    }
    if (c.ended && c.pid == terminalFor_) {
      // Back to us; the interrupt and quit keys that went to the helper
      // were meant for the run.
      const bool given = terminal_ && terminal_->foreground.given();
      terminal_.reset();
      terminalFor_ = -1;
      if (given && WIFSIGNALED(c.status) &&
          (WTERMSIG(c.status) == SIGINT || WTERMSIG(c.status) == SIGQUIT)) {
        raise(WTERMSIG(c.status));
      }
      // The next one that waits for the terminal has it.
      for (Child& w : children_) {
        if (w.wantsTerminal && !w.ended) {
          w.wantsTerminal = false;
          terminal_ = std::make_unique<Terminal>();
          terminal_->foreground.giveTo(w.pid);
          terminalFor_ = w.pid;
          kill(-w.pid, SIGCONT);
          break;
        }
      }
    }
  }
}

void ShellInterpreter::waitForAChange(SignalsHeld& held, int limit) {
  std::vector<pollfd> fds;
  for (const Child& c : children_) {
    if (c.errFd >= 0) fds.push_back({c.errFd, POLLIN, 0});
  }
  if (fds.empty()) {
    held.waitForSignal(limit);
  } else {
    held.waitReadable(fds.data(), fds.size(), limit);
  }
}

CommandResult ShellInterpreter::finish(int id, const std::function<void()>& whenSlow) {
  auto find = [this, id] {
    return std::find_if(children_.begin(), children_.end(), [id](const Child& c) { return c.id == id; });
  };
  if (find() == children_.end()) return {};
  settle(*find(), true);
  Patience patience(whenSlow ? &whenSlow : nullptr);
  {
    SignalsHeld held;
    for (;;) {
      pollChildren();
      if (find()->ended) break;
      int limit;
      if (patience.waitLimit(held, &limit)) waitForAChange(held, limit);
    }
  }
  auto it = find();
  // What it wrote last is in the pipe already once it has ended.
  if (it->errFd >= 0) {
    readAvailable(it->errFd, &it->result.said);
    ::close(it->errFd);
  }
  CommandResult r = std::move(it->result);
  children_.erase(it);
  return r;
}

// Looked at again only when a child has changed since the last look: the
// run asks once per category, with dozens of commands out. Starts made
// meanwhile are taken first: one that failed has ended, without a signal.
// (One that ended before it was taken is seen at the next look, or by a
// wait, which takes every start first.)
void ShellInterpreter::pollIfChanged() {
  for (Child& c : children_) {
    if (c.pending) settle(c, false);
  }
  const int seen = childSignalsSeen();
  if (polled_ && seen == polledAt_) return;
  polled_ = true;
  polledAt_ = seen;
  SignalsHeld held;
  pollChildren();
}

size_t ShellInterpreter::running() {
  pollIfChanged();
  return static_cast<size_t>(
      std::count_if(children_.begin(), children_.end(), [](const Child& c) { return !c.ended; }));
}

bool ShellInterpreter::ended(int id) {
  pollIfChanged();
  auto it = std::find_if(children_.begin(), children_.end(), [id](const Child& c) { return c.id == id; });
  return it == children_.end() || it->ended;
}

void ShellInterpreter::waitForAnEnd(const std::function<void()>& whenSlow) {
  auto endedNow = [this] {
    return std::count_if(children_.begin(), children_.end(), [](const Child& c) { return c.ended; });
  };
  Patience patience(whenSlow ? &whenSlow : nullptr);
  const auto before = endedNow();
  // The starts made are taken (one that failed has ended). With none of
  // them still at work, the rest are waited for too: only a child's end
  // sends the signal that ends the wait.
  for (Child& c : children_) settle(c, false);
  if (std::none_of(children_.begin(), children_.end(),
                   [](const Child& c) { return !c.pending && !c.ended; })) {
    for (Child& c : children_) settle(c, true);
  }
  SignalsHeld held;
  pollChildren();
  for (;;) {
    if (endedNow() > before || endedNow() == static_cast<std::ptrdiff_t>(children_.size()) ||
        pendingTermination() != 0) {
      return;
    }
    int limit;
    if (patience.waitLimit(held, &limit)) waitForAChange(held, limit);
    pollChildren();
  }
}

void ShellInterpreter::abandonAll() {
  if (children_.empty()) return;
  for (Child& c : children_) settle(c, true);
  {
    SignalsHeld held;
    for (Child& c : children_) {
      if (!c.ended) {
        kill(-c.pid, SIGTERM);
        kill(-c.pid, SIGCONT);
      }
    }
    for (;;) {
      pollChildren();
      if (std::all_of(children_.begin(), children_.end(), [](const Child& c) { return c.ended; })) break;
      held.waitForSignal(kPatienceMillis);
    }
  }
  for (Child& c : children_) {
    if (c.errFd >= 0) ::close(c.errFd);
  }
  children_.clear();
}

unsigned usableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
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
