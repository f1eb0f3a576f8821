// Runs one command once and prints what it cost, as one line:
//   <wall s> <user s> <sys s> <tree peak RSS KiB> <exit status> <own peak RSS KiB>
//   <bytes written to the terminal> <whole tree's peak RSS KiB>
// User and system time include the command's children (the sorters and the
// archiver the program starts); the tree's peak RSS is that of its largest
// single process, as the kernel accounts it; the command's own peak is its
// high-water mark, sampled every few milliseconds while it runs (-1 when it
// could not be sampled); the whole tree's peak is the largest sum of the
// resident sizes of the command and all its descendants at one sample.
//
//   kel_bench_time [--pty COLSxROWS] [--dir DIR] [--out FILE] -- COMMAND [ARG...]
//
// Without --pty the command gets /dev/null as standard input and FILE
// (default /dev/null) as standard output and error. With --pty it runs on a
// pseudo-terminal of that size with TERM=xterm, and everything it writes
// there is read and thrown away, as a terminal would take it.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kel::bench {
namespace {

double seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

[[noreturn]] void execOrDie(const std::string& dir, char** argv) {
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "kel_bench_time: %s: %s\n", dir.c_str(), std::strerror(errno));
    _exit(126);
  }
  execvp(argv[0], argv);
  std::fprintf(stderr, "kel_bench_time: %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// One field ("VmRSS:") of a process's status, in KiB, or -1.
long statusField(pid_t pid, const char* field) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return -1;
  buf[n] = 0;
  const char* p = std::strstr(buf, field);
  return p ? std::strtol(p + std::strlen(field), nullptr, 10) : -1;
}

// The resident size of a process and of all its descendants, in KiB, found
// through each thread's list of children.
long treeResident(pid_t pid) {
  long rss = statusField(pid, "VmRSS:");
  if (rss < 0) return 0;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = opendir(path);
  if (!tasks) return rss;
  while (dirent* t = readdir(tasks)) {
    if (t->d_name[0] == '.') continue;
    char kids[320];
    std::snprintf(kids, sizeof kids, "/proc/%d/task/%s/children", static_cast<int>(pid), t->d_name);
    FILE* f = std::fopen(kids, "r");
    if (!f) continue;
    int child;
    while (std::fscanf(f, "%d", &child) == 1) rss += treeResident(static_cast<pid_t>(child));
    std::fclose(f);
  }
  closedir(tasks);
  return rss;
}

int usage() {
  std::fprintf(stderr, "usage: kel_bench_time [--pty COLSxROWS] [--dir DIR] [--out FILE] -- COMMAND [ARG...]\n");
  return 2;
}

int run(int argc, char** argv) {
  int cols = 0, rows = 0;
  std::string dir, out = "/dev/null";
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--pty" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &cols, &rows) != 2 || cols < 1 || rows < 1) return usage();
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();
  char** command = argv + i;

  double start = now();
  pid_t pid;
  int master = -1;
  if (cols > 0) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      setenv("TERM", "xterm", 1);
      execOrDie(dir, command);
    }
  } else {
    pid = fork();
    if (pid == 0) {
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (in < 0 || o < 0) {
        std::fprintf(stderr, "kel_bench_time: %s: %s\n", out.c_str(), std::strerror(errno));
        _exit(126);
      }
      dup2(in, 0);
      dup2(o, 1);
      dup2(o, 2);
      execOrDie(dir, command);
    }
  }
  if (pid < 0) {
    std::fprintf(stderr, "kel_bench_time: cannot start: %s\n", std::strerror(errno));
    return 1;
  }
  // Until the command ends: sample its high-water mark and, on a terminal,
  // take what it writes. A pidfd tells the end at once.
  long ownPeak = -1;
  long treePeak = 0;  // the whole tree's resident size at its largest sample
  long long shown = 0;  // bytes taken from the terminal
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  static char buf[1 << 16];
  bool exited = pidfd < 0;  // without a pidfd: no sampling, plain wait
  bool drained = master < 0;
  while (!exited || !drained) {
    pollfd fds[2];
    nfds_t n = 0;
    if (!exited) fds[n++] = {pidfd, POLLIN, 0};
    if (!drained) fds[n++] = {master, POLLIN, 0};
    int ready = poll(fds, n, exited ? -1 : 5);
    if (ready < 0 && errno != EINTR) break;
    if (!exited) {
      long hwm = statusField(pid, "VmHWM:");
      if (hwm > ownPeak) ownPeak = hwm;
      long tree = treeResident(pid);
      if (tree > treePeak) treePeak = tree;
    }
    for (nfds_t k = 0; k < n && ready > 0; ++k) {
      if (!fds[k].revents) continue;
      if (fds[k].fd == pidfd) {
        exited = true;
      } else {
        // The last writer closing the terminal makes the read fail (EIO).
        ssize_t got = read(master, buf, sizeof buf);
        if (got > 0) shown += got;
        if (got <= 0 && !(got < 0 && errno == EINTR)) drained = true;
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "kel_bench_time: wait: %s\n", std::strerror(errno));
      return 1;
    }
  }
  double wall = now() - start;
  if (master >= 0) close(master);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.4f %.4f %.4f %ld %d %ld %lld %ld\n", wall, seconds(ru.ru_utime), seconds(ru.ru_stime),
              ru.ru_maxrss, code, ownPeak, shown, treePeak);
  return 0;
}

}  // namespace
}  // namespace kel::bench

int main(int argc, char** argv) { return kel::bench::run(argc, argv); }
