#include "run/options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "input/file_dates.h"

namespace kel {

namespace {

// A bad command line: the run stops before it touches anything.
CommandLine usageError(CommandLine& cl, std::string text) {
  cl.stop = true;
  cl.exitStatus = kExitUsage;
  cl.error = std::move(text);
  return cl;
}

CommandLine unexpected(CommandLine& cl, const std::string& argument) {
  return usageError(cl, "unexpected argument: " + argument);
}

// The option getopt_long stopped at: a long one as written up to any '=',
// a short one (perhaps inside a cluster) by its letter alone.
std::string optionText(char** argv) {
  std::string word = argv[optind - 1];
  if (word.rfind("--", 0) == 0) return word.substr(0, word.find('='));
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  return word;
}

// "7": days before today, up to about a thousand years.
std::optional<int> parseDays(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  if (days > 366000) return std::nullopt;
  return days;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine cl;
  static const option kLong[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"directory", required_argument, nullptr, 'C'},
      {"drive", required_argument, nullptr, 'D'},
      {"verbose", no_argument, nullptr, 'v'},
      {"utf8", required_argument, nullptr, 'U'},
      {"new-since", required_argument, nullptr, 'S'},
      {"new-list", required_argument, nullptr, 'N'},
      {"html", required_argument, nullptr, 'H'},
      {"json", required_argument, nullptr, 'J'},
      {"strict", no_argument, nullptr, 'W'},
      {"check", no_argument, nullptr, 'K'},
      {"jobs", required_argument, nullptr, 'j'},
      {nullptr, 0, nullptr, 0},
  };
  // Reset for callers that parse more than one command line (tests).
  optind = 0;
  opterr = 0;
  for (;;) {
    int longIndex = -1;
    int c = getopt_long(argc, argv, "+:hC:j:", kLong, &longIndex);
    if (c == -1) break;
    switch (c) {
      case 'h':
      case 'V':
        // Each stands alone: the second of them is the unexpected one.
        if (cl.options.help || cl.options.version) return unexpected(cl, argv[optind - 1]);
        (c == 'h' ? cl.options.help : cl.options.version) = true;
        break;
      case 'C':
        // An empty name (an unset variable in a crontab line) would leave
        // the run in whatever directory cron started it in.
        if (*optarg == '\0') return usageError(cl, "empty directory name: -C (--directory)");
        cl.options.directories.push_back(optarg);
        break;
      case 'D': {
        std::string why;
        std::optional<DriveMapping> drive = parseDriveMapping(optarg, &why);
        if (!drive) return usageError(cl, std::string("--drive ") + optarg + ": " + why);
        for (const DriveMapping& d : cl.options.drives) {
          if (d.letter == drive->letter) {
            return usageError(cl, std::string("--drive ") + optarg + ": drive " + d.letter +
                                       ": is already mapped to " + d.directory);
          }
        }
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(drive->directory, ec);
        if (!ec) drive->directory = dir.string();
        cl.options.drives.push_back(std::move(*drive));
        break;
      }
      case 'v':
        cl.options.verbose = true;
        break;
      case 'U':
        if (*optarg == '\0') return usageError(cl, "empty file name: --utf8");
        cl.options.utf8Copy = optarg;
        break;
      case 'S':
        cl.options.newSince = parseIsoDate(optarg);
        cl.options.newSinceDays = parseDays(optarg);
        if (!cl.options.newSince && !cl.options.newSinceDays) {
          return usageError(cl, std::string("--new-since ") + optarg +
                                     ": not a day written as YYYY-MM-DD, nor a number of days");
        }
        break;
      case 'H':
      case 'J':
        if (*optarg == '\0') {
          return usageError(cl, c == 'H' ? "empty file name: --html" : "empty file name: --json");
        }
        (c == 'H' ? cl.options.html : cl.options.json) = optarg;
        break;
      case 'K':
        cl.options.check = true;
        break;
      case 'N':
        if (*optarg == '\0') return usageError(cl, "empty file name: --new-list");
        cl.options.newList = optarg;
        break;
      case 'W':  // warnings fail the run
        cl.options.strict = true;
        break;
      case 'j': {
        // As make and GNU sort take it: a count of 1 or more.
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(optarg, &end, 10);
        if (end == optarg || *end != '\0' || errno != 0 || n < 1 || n > 4096) {
          return usageError(cl, std::string("-j (--jobs) ") + optarg + ": not a number from 1 to 4096");
        }
        cl.options.jobs = static_cast<int>(n);
        break;
      }
      case ':':
        return usageError(cl, "option requires an argument: " + optionText(argv));
      default:
        return unexpected(cl, optionText(argv));
    }
  }
  if (optind < argc) return unexpected(cl, argv[optind]);
  // Only --help and --version stand without a run.
  if (!cl.options.help && !cl.options.version &&
      (cl.options.newSince || cl.options.newSinceDays) == cl.options.newList.empty()) {
    return usageError(cl, cl.options.newList.empty() ? "--new-since needs --new-list FILE"
                                                      : "--new-list needs --new-since DATE");
  }
  return cl;
}

void resolveNewSince(RunOptions& options, const LocalDate& today) {
  if (options.newSinceDays) options.newSince = daysBefore(today, *options.newSinceDays);
}

}  // namespace kel
