// Runs one command once and prints what it cost, as one line:
//   <wall s> <user s> <sys s> <peak RSS KiB> <exit status>
// User and system time include the command's children (the sorters and the
// archiver the program starts); the peak RSS is that of the largest single
// process of the tree, as the kernel accounts it.
//
//   kel_bench_time [--pty COLSxROWS] [--dir DIR] [--out FILE] -- COMMAND [ARG...]
//
// Without --pty the command gets /dev/null as standard input and FILE
// (default /dev/null) as standard output and error. With --pty it runs on a
// pseudo-terminal of that size with TERM=xterm, and everything it writes
// there is read and thrown away, as a terminal would take it.
#include <fcntl.h>
#include <pty.h>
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
  if (master >= 0) {
    // Drain until the last writer closes the terminal (read then fails with EIO).
    static char buf[1 << 16];
    for (;;) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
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
  std::printf("%.4f %.4f %.4f %ld %d\n", wall, seconds(ru.ru_utime), seconds(ru.ru_stime), ru.ru_maxrss, code);
  return 0;
}

}  // namespace
}  // namespace kel::bench

int main(int argc, char** argv) { return kel::bench::run(argc, argv); }
