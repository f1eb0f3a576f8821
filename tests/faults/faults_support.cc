/*
 * Builds a throwaway copy of the test board with its own install tree, runs the program in it as a
 * child process, and reports what it printed, how it ended and how much memory it took. A test
 * first changes the board through its settings or helpers, then calls run, which blocks until the
 * program has ended, and compares snapshots of the directory taken before and after. Hooks in
 * Launch act on the child before its exec and while it works; the functions at the end are
 * building blocks for such hooks and for helper scripts.
 */
#include "faults/faults_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kel::faults {

namespace {

// nobody:nogroup on Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Only keeps a broken program from hanging the whole test run.
constexpr auto kHangLimit = std::chrono::seconds(120);

// Takes one read's worth, up to 64 KiB, so a busy pipe cannot starve the other. End of file or a
// real error clears `open`, which stops the polling of that pipe; an interrupted read leaves it
// set for another try.
void drain(int fd, std::string& into, bool& open) {
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) into.append(buf, static_cast<size_t>(n));
  else if (n == 0 || errno != EINTR) open = false;
}

// The high-water mark of the process's own memory since its exec. (The
// rusage figure would include what the test process held at the fork.)
long peakMemoryKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string key; in >> key;) {
    if (key == "VmHWM:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    in.ignore(1 << 20, '\n');
  }
  // A process that is gone, or ended but not yet reaped, has no such line; the 0 is harmless
  // because run keeps the maximum of its samples.
  return 0;
}

// lchown changes a link itself, so a link in the board never hands over the file it points to.
void chownTree(const fs::path& root) {
  if (lchown(root.c_str(), kNobody, kNogroup) != 0) throw std::runtime_error("lchown");
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (lchown(e.path().c_str(), kNobody, kNogroup) != 0) throw std::runtime_error("lchown");
}

}  // namespace

Snapshot snapshotOf(const fs::path& dir) {
  Snapshot s;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    // Lexically: a link in the board must be named as the link, not its target.
    const fs::path rel = it->path().lexically_relative(dir);
    std::error_code ec;
    // Links are tested first, since is_directory and is_regular_file follow them and would record
    // the target instead.
    if (it->is_symlink(ec)) {
      s[rel.string()] = "-> " + fs::read_symlink(it->path(), ec).string();
      it.disable_recursion_pending();
    } else if (it->is_directory(ec)) {
      s[rel.string()] = "(directory)";
    } else if (it->is_regular_file(ec)) {
      s[rel.string()] = readFile(it->path());
    } else {
      s[rel.string()] = "(special)";
    }
  }
  return s;
}

// Regular files only, with the set-id and sticky bits beside the permissions; lstat keeps links
// out.
Modes modesOf(const fs::path& dir) {
  Modes m;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      m[e.path().lexically_relative(dir).string()] = st.st_mode & 07777;
  }
  return m;
}

std::vector<std::string> leftovers(const Snapshot& s) {
  std::vector<std::string> left;
  for (const auto& [name, bytes] : s) {
    const std::string base = fs::path(name).filename().string();
    bool ours = base == "hold_fil" || base == "new_fil" || base == "kel_lst.journal" ||
                base.rfind("kel_lst.work.", 0) == 0;
    // The name must be longer than the suffix: "MLIST.TXT.kel-tmp" is a leftover, a file named
    // just ".kel-tmp" is not.
    for (const std::string kind : {".kel-tmp", ".kel-old"})
      ours = ours || (base.size() > kind.size() && base.ends_with(kind));
    if (ours) left.push_back(name);
  }
  return left;
}

bool Outcome::exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
bool Outcome::killedBy(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

std::string Outcome::describe() const {
  std::string how = WIFEXITED(status)     ? "exit " + std::to_string(WEXITSTATUS(status))
                    : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "status " + std::to_string(status);
  return how + "; stderr: " + err + "; stdout: " + out.substr(0, 400);
}

Board::Board() : root_(scratch_.path()) {
  dir_ = root_ / "board";
  fs::copy(fs::path(KEL_TEST_DATA) / "faults" / "board", dir_, fs::copy_options::recursive);
  // A private install tree: the program finds its helpers beside itself,
  // laid out as in the build tree.
  fs::create_directories(root_ / "tree" / "bin");
  // Keeps the helpers at the same place relative to the program: with /b/bin and /b/libexec the
  // relative path is ../libexec, and tree/bin/../libexec becomes tree/libexec.
  helpers_ = (root_ / "tree" / "bin" / fs::path(KEL_HELPER_DIR).lexically_relative(KEL_BIN_DIR))
                 .lexically_normal();
  fs::create_directories(helpers_);
  program_ = root_ / "tree" / "bin" / "kel_lst";
  std::error_code ec;
  // A hard link gives the program a path of its own in this tree without copying it; across file
  // systems that fails, and it is copied instead.
  fs::create_hard_link(fs::path(KEL_BIN_DIR) / "kel_lst", program_, ec);
  if (ec) fs::copy_file(fs::path(KEL_BIN_DIR) / "kel_lst", program_);
  for (const auto& e : fs::directory_iterator(KEL_HELPER_DIR))
    fs::create_symlink(e.path(), helpers_ / e.path().filename());
}

Board::~Board() {
  // Whatever a test took away, so that the scratch directory can go.
  std::error_code ec;
  // Each directory gets its permissions back before the increment descends into it. The error
  // codes keep the destructor from throwing.
  for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

void Board::setSetting(int line, const std::string& value) const {
  std::vector<std::string> lines;
  std::istringstream in(read("kel_lst.cfg"));
  for (std::string l; std::getline(in, l);) {
    // getline leaves the carriage return on; kept, it would be doubled when the lines are joined
    // again.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  lines.resize(std::max<size_t>(lines.size(), static_cast<size_t>(line)));
  lines[static_cast<size_t>(line) - 1] = value;
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  write("kel_lst.cfg", out);
}

// Calls pkzip from the build tree, not from the board's own helpers, so a replaced or removed
// helper does not affect it.
bool Board::archiveLastNight() const {
  const std::string make = "cd '" + dir_.string() + "' && '" +
                           (fs::path(KEL_HELPER_DIR) / "pkzip").string() + "' MLIST MLIST.TXT";
  return std::system(make.c_str()) == 0;
}

void Board::replaceHelper(const std::string& name, const std::string& script) const {
  // The entry starts as a link to the build tree's helper; writing without removing it would
  // overwrite that helper for every other test.
  fs::remove(helpers_ / name);
  writeFile(helpers_ / name, "#!/bin/sh\n" + script + "\n");
  fs::permissions(helpers_ / name, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
}

void Board::removeHelper(const std::string& name) const { fs::remove(helpers_ / name); }

// Returns false, changing nothing, when not root; the program then runs as the current user. Files
// the test writes after this call are not handed over until the next one.
bool Board::handOver() const {
  if (geteuid() != 0) return false;
  chownTree(dir_);
  // The tree above must be reachable for the ordinary user.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  // The build tree may lie where that user cannot go (a checkout in /root or
  // in a 0700 directory): the helpers' links become files of the tree.
  for (const auto& e : fs::directory_iterator(helpers_)) {
    // Replaced helpers and those converted by an earlier call are already plain files, so repeated
    // calls do no harm.
    if (!e.is_symlink()) continue;
    const fs::path target = fs::read_symlink(e.path());
    fs::remove(e.path());
    std::error_code ec;
    fs::create_hard_link(target, e.path(), ec);
    if (ec) fs::copy_file(target, e.path());
  }
  return true;
}

std::vector<std::string> Board::commandLine(bool unprivileged) const {
  // The numbers must stay equal to kNobody and kNogroup, to whom handOver gives the board.
  if (unprivileged && handOver())
    return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program_.string()};
  return {program_.string()};
}

Outcome Board::run(const Launch& how) const {
  const bool dropRoot = how.unprivileged && handOver();
  int outPipe[2], errPipe[2], goPipe[2], execPipe[2];
  // Close-on-exec keeps these descriptors from the program; the dup2 copies below lose the flag,
  // so its output and error stay connected.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
      pipe2(goPipe, O_CLOEXEC) != 0 || pipe2(execPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // Held until the test has prepared what depends on the program's number.
    ::close(goPipe[1]);
    char go;
    // Nothing is ever written here: the read returns 0 once the parent closes its end. The child
    // had to close its own copy of the write end first, or it would wait for itself.
    while (::read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
    }
    int devNull = ::open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    setsid();  // no controlling terminal: the run has no screen
    if (chdir(dir_.c_str()) != 0) _exit(125);
    // An ignored signal stays ignored across the exec, unlike a handler.
    for (int sig : how.ignoredSignals) signal(sig, SIG_IGN);
    if (how.fileSizeLimit != RLIM_INFINITY) {
      // Otherwise the signal would kill the program at the limit; ignored, the write fails with
      // EFBIG and the program has to deal with it.
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{how.fileSizeLimit, how.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (how.memoryLimit != RLIM_INFINITY) {
      rlimit limit{how.memoryLimit, how.memoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    // The user goes last: after setuid the child would no longer have the right to change its
    // groups.
    if (dropRoot && (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0))
      _exit(124);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TERM");
    for (const std::string& e : how.env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    // A wrapper is looked up in PATH and gets the program's full path, then the arguments.
    for (const std::string& w : how.wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(how.wrapper.empty() ? "kel_lst" : program_.c_str()));
    for (const std::string& a : how.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (how.wrapper.empty()) execv(program_.c_str(), argv.data());
    else execvp(argv[0], argv.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(goPipe[0]);
  ::close(execPipe[1]);
  // The child is still blocked on the pipe, and its number survives the exec, so the hook can
  // prepare files named after it.
  if (how.beforeStart) how.beforeStart(pid);
  ::close(goPipe[1]);
  // Until the exec the child is a copy of this test, whose memory is no
  // measure of the program's: the close-on-exec pipe closes at the exec.
  char ignored;
  while (::read(execPipe[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  ::close(execPipe[0]);
  Outcome o;
  bool outOpen = true, errOpen = true, poking = static_cast<bool>(how.during);
  rusage usage{};
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  // Until the program has ended and its output is read; a program it left
  // running may hold the pipes open for longer, so its end alone counts.
  bool ended = false;
  while (!ended || outOpen || errOpen) {
    // poll skips a descriptor of -1; with both pipes closed it merely sleeps 5 ms between checks
    // on the child.
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    int n = poll(fds, 2, ended ? 0 : 5);
    if (n > 0) {
      if (outOpen && fds[0].revents) drain(outPipe[0], o.out, outOpen);
      if (errOpen && fds[1].revents) drain(errPipe[0], o.err, errOpen);
      continue;
    }
    if (ended) break;  // drained
    // The hook is called again on each quiet pass until it returns true, then no more.
    if (poking && how.during(pid)) poking = false;
    // Sampled before wait4, which reaps the child and removes its /proc entry.
    o.maxRssKb = std::max(o.maxRssKb, peakMemoryKb(pid));
    ended = wait4(pid, &o.status, WNOHANG, &usage) == pid;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      o.err += "\n[killed by the test: no end in sight]";
      while (wait4(pid, &o.status, 0, &usage) < 0 && errno == EINTR) {
      }
      ended = true;
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  return o;
}

namespace {
long currentSystemCall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  // A process on the CPU shows a word instead of a number, which leaves 0 here, and an unreadable
  // file leaves -1; neither matches the call sought.
  long number = -1;
  in >> number;
  return number;
}
}  // namespace

// The number is that of x86-64; other architectures number their calls differently.
bool waitingForInput(pid_t pid) { return currentSystemCall(pid) == 271; }  // ppoll

// The script also gives up when the directory is gone, so a helper that outlives its test does not
// loop forever.
std::string waitForGoAhead(const fs::path& go) {
  return "while [ ! -e " + go.string() + " ]; do [ -d " + go.parent_path().string() +
         " ] || exit 1; sleep 0.02; done";
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> kids;
  std::error_code ec;
  // The kernel lists children by the thread that started them, so each thread's list is read.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream in(readFile(task.path() / "children"));
    for (pid_t kid; in >> kid;) kids.push_back(kid);
  }
  return kids;
}

void waitUntilUnlocked(const fs::path& board) {
  int fd = ::open(board.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Tries for about 10 seconds, 1000 times 10 ms, then returns without a word. A lock it obtains
  // is dropped by the close.
  for (int i = 0; i < 1000 && flock(fd, LOCK_EX | LOCK_NB) != 0; ++i) usleep(10000);
  ::close(fd);
}

// Meant for Launch's `during`: false while the helper has not yet written its number makes run ask
// again.
std::function<bool(pid_t)> signalOnceStarted(const fs::path& pidFile, int sig) {
  return [pidFile, sig](pid_t pid) {
    const std::string helper = readFile(pidFile);
    if (helper.empty()) return false;
    // Sorters side by side: every helper at work goes with the run.
    const std::vector<pid_t> helpers = childrenOf(pid);
    // The helpers were listed first because they lose this parent once it dies. A negative number
    // signals a whole process group, so what a helper started goes too.
    kill(pid, sig);
    kill(-std::atoi(helper.c_str()), sig);
    for (pid_t h : helpers) kill(-h, sig);
    return true;
  };
}

std::string withoutStamp(std::string text) {
  for (size_t at = 0; (at = text.find("Last Updated", at)) != std::string::npos;) {
    // Keeps the line end: "Last Updated 01-15-94\r\n" becomes "\r\n". Without a carriage return
    // the rest of the text goes.
    text.erase(at, text.find('\r', at) - at);
  }
  return text;
}

}  // namespace kel::faults
