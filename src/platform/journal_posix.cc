/*
 * Turns file names and their kinds into lines on disk, and turns those lines back into removals
 * and renames. During a run, record() makes the paths whole, formats them and appends them with a
 * sync; commit() or rollBack() then ends in finish(), which hands the entries kept in memory to
 * replayJournal(). The next run enters by recover(), which reads and parses the whole text before
 * the same replayJournal() touches a file. An entry has to be recorded before its act, since the
 * replay knows of nothing else.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/file_ops.h"
#include "platform/journal.h"
#include "platform/link_owner.h"
#include "platform/replace_file.h"

namespace kel {

namespace {

// parseJournal() compares this whole with the first line, so changing it makes journals already on
// disk unreadable to recover().
constexpr std::string_view kHeader = "kel_lst journal 1";

// One table serves entryLine() and parseJournal(), so writer and reader agree on words and field
// counts. A kind without a row would be written as an empty line, which the parser refuses.
struct Verb {
  JournalEntry::Kind kind;
  std::string_view word;
  bool copy;  // a second name follows
};
constexpr Verb kVerbs[] = {
    {JournalEntry::Kind::kTemporary, "temporary", false},
    {JournalEntry::Kind::kWorkFile, "work", false},
    {JournalEntry::Kind::kWorkDirectory, "workdir", false},
    {JournalEntry::Kind::kKept, "kept", true},
    {JournalEntry::Kind::kAbsent, "absent", false},
};

// Tab and line end separate fields and entries, so neither may stand raw in a name. The backslash
// is doubled so that a name holding a backslash and a "t" does not read back as a tab.
void appendEscaped(std::string* out, std::string_view name) {
  for (char c : name) {
    if (c == '\\') {
      *out += "\\\\";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (c == '\n') {
      *out += "\\n";
    } else {
      *out += c;
    }
  }
}

// The reverse of appendEscaped(). An unknown escape, a lone backslash at the end and an empty name
// are refused; parseJournal() relies on the last when it looks at the first character.
bool unescape(std::string_view field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      *out += field[i];
      continue;
    }
    // Steps onto the escaped character; at the end of the field there is none to read.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      default: return false;
    }
  }
  return !out->empty();
}

std::string entryLine(const JournalEntry& e) {
  std::string line;
  for (const Verb& v : kVerbs) {
    if (v.kind != e.kind) continue;
    line = v.word;
    line += '\t';
    appendEscaped(&line, e.path);
    if (v.copy) {
      line += '\t';
      appendEscaped(&line, e.copy);
    }
  }
  return line + '\n';
}

std::string headerText(long pid) {
  return std::string(kHeader) + "\npid " + std::to_string(pid) + "\n";
}

// A name relative to the board directory, made whole: the next run may
// start anywhere, and tonight's settings play no part in its replay.
std::string wholePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return path;
  std::string dir = buf;
  // In /srv/board both "a.txt" and "./a.txt" become /srv/board/a.txt; from the root no second
  // slash is added.
  return (dir == "/" ? dir : dir + "/") + (path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

// write() may take only part of the text, so what is left is offered again; a signal's
// interruption is not a failure.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// lstat, so a symbolic link counts as standing there even when it points nowhere.
bool present(const std::string& path, struct stat* st) {
  return lstat(path.c_str(), st) == 0;
}

// Removes what the run made at `path`, no link followed; a directory
// standing there is not the run's and stays.
bool removeMade(const std::string& path, std::set<std::string>* changed,
                std::vector<ReplayProblem>* problems, const char* what) {
  struct stat st;
  if (!present(path, &st) || S_ISDIR(st.st_mode)) return true;
  // A name gone since the lstat is as good as removed.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    problems->push_back({what, path, systemReason(errno)});
    return false;
  }
  changed->insert(directoryOf(path));
  return true;
}

// Why the file `st` tells of, journaled as a temporary or kept copy of
// `file`, is not the run's (empty: it is): another kind, or another
// owner, stands there, planted or made by hand in a moment the run left.
// (The archive's kept copy is made through a temporary of its own: the
// archive's owner counts for that one too.)
std::string notMadeByRun(const std::string& file, const struct stat& st) {
  // `st` comes from lstat, so a symbolic link fails here whatever it points to.
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file; ") + kNotOurs;
  if (st.st_uid == geteuid()) return {};
  const std::string kept = keptNameFor("");
  // For the temporary /b/a.kel-old.kel-tmp, `file` is /b/a.kel-old, and the owners of both that
  // and /b/a are accepted. When neither stands, only the run's own user is.
  for (const std::string& owner :
       {file, file.ends_with(kept) ? file.substr(0, file.size() - kept.size()) : file}) {
    struct stat target;
    if (lstat(owner.c_str(), &target) == 0 && target.st_uid == st.st_uid) return {};
  }
  return "owned by " + userText(st.st_uid) + "; " + kNotOurs;
}

// A temporary the run made removed; anything else standing there is left
// and named.
bool removeTemporary(const std::string& path, const std::string& file,
                     std::set<std::string>* changed, std::vector<ReplayProblem>* problems) {
  struct stat st;
  if (!present(path, &st)) return true;
  // Asked first because removeMade() does not look at the owner.
  if (std::string why = notMadeByRun(file, st); !why.empty()) {
    problems->push_back({"left alone", path, why});
    return false;
  }
  return removeMade(path, changed, problems, "cannot remove");
}

// /b/a.kel-tmp gives /b/a, whose owner notMadeByRun() compares; the empty argument yields the bare
// suffix.
std::string fileOfTemporary(const std::string& path) {
  const std::string suffix = temporaryNameFor("");
  return path.ends_with(suffix) ? path.substr(0, path.size() - suffix.size()) : path;
}

// A work directory and everything in it, no link followed.
bool removeTree(int parent, const std::string& name, const std::string& shown,
                std::vector<ReplayProblem>* problems) {
  // Opened relative to the parent's descriptor, so the walk stays in the directories it opened
  // even if a name above them changes. `shown` serves the messages alone.
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    if (errno == ENOTDIR || errno == ELOOP) {
      // Not a directory (a link planted): the name alone goes.
      if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    }
    problems->push_back({"cannot remove", shown, systemReason(errno)});
    return false;
  }
  // From here the stream owns `fd`: it stays usable for the calls below until closedir() closes
  // it.
  DIR* d = fdopendir(fd);
  if (!d) {
    ::close(fd);
    problems->push_back({"cannot remove", shown, systemReason(errno)});
    return false;
  }
  bool ok = true;
  std::vector<std::string> names;
  // Names are gathered before any is removed, since what readdir() returns from a directory being
  // changed is not specified.
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  for (const std::string& n : names) {
    struct stat st;
    // A name that has vanished is passed over; one that still stands makes the directory's own
    // removal fail below.
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // The call comes before `&& ok`, so an earlier failure does not keep the remaining
      // subdirectories from being removed.
      ok = removeTree(fd, n, shown + "/" + n, problems) && ok;
    } else if (unlinkat(fd, n.c_str(), 0) != 0 && errno != ENOENT) {
      problems->push_back({"cannot remove", shown + "/" + n, systemReason(errno)});
      ok = false;
    }
  }
  closedir(d);
  // Skipped after a failure inside, which is already reported and would only fail again here as a
  // directory not empty.
  if (ok && unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    problems->push_back({"cannot remove", shown, systemReason(errno)});
    ok = false;
  }
  return ok;
}

}  // namespace

namespace {
constexpr std::string_view kTemporarySuffix = ".kel-tmp";
constexpr std::string_view kKeptSuffix = ".kel-old";
}  // namespace

std::string temporaryNameFor(const std::string& file) {
  return file + std::string(kTemporarySuffix);
}
std::string keptNameFor(const std::string& file) { return file + std::string(kKeptSuffix); }

bool isTemporaryOrKeptName(const std::string& name) {
  // Without a slash rfind() gives npos, and npos + 1 wraps to 0: the whole name is the base.
  const std::string_view base = std::string_view(name).substr(name.rfind('/') + 1);
  for (std::string_view suffix : {kTemporarySuffix, kKeptSuffix}) {
    // Longer than the suffix, so a file called just ".kel-tmp" does not count.
    if (base.size() > suffix.size() && base.ends_with(suffix)) return true;
  }
  return false;
}

bool nameIsFree(const std::string& name, std::string* err) {
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) {
    *err = systemReason(EEXIST);
    return false;
  }
  // Only ENOENT shows the name to be free; another error, such as a directory that may not be
  // searched, is a refusal with its reason.
  if (errno == ENOENT) return true;
  *err = systemReason(errno);
  return false;
}

// Yields the same bytes Journal writes piece by piece, as both go through headerText() and
// entryLine().
std::string journalText(long pid, const std::vector<JournalEntry>& entries, bool committed) {
  std::string text = headerText(pid);
  for (const JournalEntry& e : entries) text += entryLine(e);
  if (committed) text += "commit\n";
  return text;
}

// On false, `entries` may already hold the lines before the bad one and must not be replayed.
bool parseJournal(std::string_view text, std::vector<JournalEntry>* entries, bool* committed,
                  long* pid, std::string* err) {
  entries->clear();
  *committed = false;
  *pid = 0;
  // The last line, cut short, was never fsynced: its act never began.
  if (size_t end = text.rfind('\n'); end == std::string_view::npos) {
    // Not even the first line was finished: the result is a valid journal with no entries, not
    // committed.
    text = {};
  } else {
    text = text.substr(0, end + 1);
  }
  int number = 0;
  while (!text.empty()) {
    // Always found, since the text was cut just after its last line end.
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    auto bad = [&](const char* why) {
      *err = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (number == 1) {
      if (line != kHeader) return bad("not a kel_lst journal of this version");
      continue;
    }
    if (*committed) return bad("a line after commit");
    if (number == 2) {
      if (line.substr(0, 4) != "pid ") return bad("no pid line");
      std::string digits(line.substr(4));
      // At most ten digits: 9999999999 still fits a 64-bit long, so std::stol does not throw.
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
          digits.size() > 10) {
        return bad("no pid line");
      }
      *pid = std::stol(digits);
      continue;
    }
    if (line == "commit") {
      *committed = true;
      continue;
    }
    const size_t tab = line.find('\t');
    const std::string_view word = line.substr(0, tab);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
      if (v.word == word) verb = &v;
    }
    // Without a tab, `word` is the whole line, so a bare "temporary" finds its verb and has to be
    // refused here.
    if (!verb || tab == std::string_view::npos) return bad("not a journal entry");
    std::string_view rest = line.substr(tab + 1);
    JournalEntry e;
    e.kind = verb->kind;
    const size_t second = rest.find('\t');
    // Escaped tabs are never raw, so a second tab means a second name: "kept" needs one, the other
    // verbs may not have one.
    if (verb->copy != (second != std::string_view::npos)) return bad("not a journal entry");
    if (!unescape(rest.substr(0, second), &e.path) ||
        (verb->copy && !unescape(rest.substr(second + 1), &e.copy)) || e.path[0] != '/' ||
        (verb->copy && e.copy[0] != '/')) {
      return bad("not a whole file name");
    }
    entries->push_back(std::move(e));
  }
  if (number == 1) {
    *err = "line 2: no pid line";
    return false;
  }
  return true;
}

bool replayJournal(const std::vector<JournalEntry>& entries, bool committed,
                   std::vector<ReplayProblem>* problems) {
  // Callers may pass a list that already holds problems; only those added here count against this
  // replay.
  const size_t before = problems->size();
  std::set<std::string> changed;
  // A failed step does not stop the earlier entries from being replayed. Steps already done find
  // nothing to do, so a replay cut short can be run again from the start.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const JournalEntry& e = *it;
    switch (e.kind) {
      case JournalEntry::Kind::kTemporary:
        removeTemporary(e.path, fileOfTemporary(e.path), &changed, problems);
        break;
      case JournalEntry::Kind::kWorkFile:
        removeMade(e.path, &changed, problems, "cannot remove");
        break;
      case JournalEntry::Kind::kWorkDirectory:
        if (removeTree(AT_FDCWD, e.path, e.path, problems)) changed.insert(directoryOf(e.path));
        break;
      case JournalEntry::Kind::kKept: {
        struct stat st;
        // Not made yet (the run ended between the line and its act), or
        // already back.
        if (!present(e.copy, &st)) break;
        if (std::string why = notMadeByRun(e.path, st); !why.empty()) {
          problems->push_back({"left alone", e.copy, why});
          break;
        }
        if (!committed) {
          // The rename replaces tonight's file in one step, so the name is never without a
          // document.
          if (::rename(e.copy.c_str(), e.path.c_str()) != 0) {
            problems->push_back({"cannot put last night's back", e.path, systemReason(errno)});
            break;
          }
          changed.insert(directoryOf(e.path));
        }
        // Kept as a second name of the document, the rename did nothing:
        // the name goes here.
        removeMade(e.copy, &changed, problems, "cannot remove");
        break;
      }
      case JournalEntry::Kind::kAbsent:
        // Once committed, the new document is the one to keep.
        if (!committed) removeMade(e.path, &changed, problems, "cannot put last night's back");
        break;
    }
  }
  // Done before the callers delete the journal: otherwise a crash could lose a rename with no
  // entry left to repeat it.
  for (const std::string& dir : changed) syncDirectory(dir);
  return problems->size() == before;
}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::recover(Found* found, std::vector<ReplayProblem>* problems, std::string* err) {
  *found = Found::kNone;
  int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // No journal is the usual case, and a success.
    if (errno == ENOENT) return true;
    *err = systemReason(errno);
    return false;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = systemReason(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  std::vector<JournalEntry> entries;
  bool committed = false;
  long pid = 0;
  // The whole text is parsed before the first step, so a bad line anywhere leaves the files
  // untouched.
  if (!parseJournal(text, &entries, &committed, &pid, err)) return false;
  // The reasons are in `problems`, not in *err, and the journal is left for another try.
  if (!replayJournal(entries, committed, problems)) return false;
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
    *err = systemReason(errno);
    return false;
  }
  syncDirectory(directoryOf(wholePath(path_)));
  *found = committed ? Found::kFinished : Found::kRolledBack;
  return true;
}

bool Journal::append(const std::string& text, std::string* err) {
  if (fd_ < 0) {
    // O_EXCL makes this fail when a journal already stands, so recover() has to have cleared a
    // dead run's first.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC,
                 0600);
    if (fd_ < 0) {
      *err = systemReason(errno);
      return false;
    }
    // A failure here leaves fd_ open, so rollBack() still has a journal to delete.
    if (!writeAll(fd_, headerText(getpid()) + text) || fdatasync(fd_) != 0) {
      *err = systemReason(errno);
      return false;
    }
    // The journal itself must survive a crash before any act it announces.
    syncDirectory(directoryOf(wholePath(path_)));
    return true;
  }
  // fdatasync() also writes the file's new length, without which the added line could not be read
  // back.
  if (!writeAll(fd_, text) || fdatasync(fd_) != 0) {
    *err = systemReason(errno);
    return false;
  }
  return true;
}

bool Journal::record(const std::vector<JournalEntry>& entries, std::string* err) {
  std::string text;
  std::vector<JournalEntry> whole = entries;
  for (JournalEntry& e : whole) {
    e.path = wholePath(e.path);
    // Left empty for kinds without a copy: wholePath() would turn "" into the directory's name.
    if (!e.copy.empty()) e.copy = wholePath(e.copy);
    text += entryLine(e);
  }
  // entries_ grows only after the sync, so the caller must not begin the act when this fails.
  if (!append(text, err)) return false;
  entries_.insert(entries_.end(), whole.begin(), whole.end());
  return true;
}

bool Journal::finish(bool committed, std::vector<ReplayProblem>* problems) {
  const bool replayed = replayJournal(entries_, committed, problems);
  ::close(fd_);
  // Reset whether or not the replay succeeded, so a later commit() or rollBack() finds nothing
  // open and returns true at once.
  fd_ = -1;
  entries_.clear();
  // A step that failed is tried again by the next run.
  if (!replayed) return false;
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
    problems->push_back({"cannot remove", path_, systemReason(errno)});
    return false;
  }
  return true;
}

bool Journal::commit(std::vector<ReplayProblem>* problems, std::string* err) {
  if (fd_ < 0) return true;
  // On failure the entries and the descriptor are still held, so the caller can go on to
  // rollBack().
  if (!append("commit\n", err)) return false;
  return finish(true, problems);
}

bool Journal::rollBack(std::vector<ReplayProblem>* problems) {
  if (fd_ < 0) return true;
  return finish(false, problems);
}

}  // namespace kel
