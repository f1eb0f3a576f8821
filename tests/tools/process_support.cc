/*
 * Starts a child with its three standard streams bound to files, waits for it to end, then reads
 * the captured output back. Since files take the output instead of pipes, the child cannot block
 * on a full pipe while the parent waits. The capture files have fixed names, so two runs must not
 * share a scratch directory at the same time.
 */
#include "process_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace kel::testing {


Finished runProgram(const std::vector<std::string>& argv, const std::string& scratchDir,
                    const std::string& stdinPath, const std::string& stdoutPath) {
  const std::string outPath = stdoutPath.empty() ? scratchDir + "/.stdout" : stdoutPath;
  const std::string errPath = scratchDir + "/.stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // The error number comes back as the result, not in errno. argv must hold at least the program
  // name, since args[0] is otherwise the closing null.
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  Finished f;
  f.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdoutPath.empty()) {
    f.out = readFile(outPath);
    unlink(outPath.c_str());
  }
  f.err = readFile(errPath);
  unlink(errPath.c_str());
  return f;
}

std::string helper(const std::string& name) { return std::string(KEL_HELPER_DIR) + "/" + name; }

}  // namespace kel::testing
