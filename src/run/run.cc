#include "run/run.h"

#include <filesystem>
#include <new>
#include <optional>

#include "documents/directory_text_file.h"
#include "listing/category_pass.h"
#include "packaging/archiver.h"
#include "packaging/finish_run.h"
#include "platform/board_lock.h"
#include "platform/dos_names.h"
#include "platform/file_ops.h"
#include "platform/journal.h"
#include "platform/signals.h"
#include "run/board_files.h"
#include "run/configuration.h"
#include "run/inputs.h"
#include "run/night_documents.h"
#include "settings/settings.h"
#include "text/message_text.h"

namespace kel {

namespace {

// Work directories for each sorter at work at a time, at most: made a batch
// at a time while the oldest category still sorts, so that the smaller
// ones after a large one are sorted meanwhile.
constexpr size_t kWorkDirectoriesPerSorter = 8;

class Run {
 public:
  Run(const RunOptions& options, RunEnvironment& env, RunReport* report, RunSummary* summary)
      : options_(options),
        env_(env),
        status_(env.status),
        report_(report),
        summary_(summary),
        names_(NameResolver::forCurrentDirectory(options.drives)) {
    end_.journal = &journal_;
  }

  // --check: the run's own steps up to its first write, then what they
  // found. No lock is taken (a run of its own may start meanwhile), nothing
  // left over is removed, no document is started.
  ExitStatus check(CheckFindings* f) {
    f->directory = boardDirectory();
    checking_ = true;
    inputs_.records.countOnly();
    // A killed run's journal is the next run's to replay; --check only tells.
    if (fileExists(kJournalFile)) {
      warn(WarningKind::kJournal,
           quoteName(kJournalFile) +
               ": a run ended before it was done; the next run puts last night's back");
    }
    checkSteps(f);
    interrupted();
    f->warnings = report_->warnings;
    f->error = report_->signal != 0 ? "interrupted" : report_->error;
    return checkFailed(*f) ? kExitFailed : kExitCompleted;
  }

  ExitStatus go() {
    status_.open();
    // Before any setting is read: a kel_lst.cfg that fails tonight must not
    // keep a killed run's night from being put back (guarantee 4).
    if (!lockBoard()) return fail();
    if (!recover()) return fail();
    if (!checkDrives()) return fail();
    if (!loadConfiguration()) return fail();
    if (!resolveSettings()) return fail();
    status_.beginRun();
    // The inputs are read whole first: the check of the file names needs
    // the chain, and every category then works on the same snapshot.
    // Their faults are told once the documents are started, as if the
    // inputs had been opened then.
    step_ = kReadingInputs;
    if (!readInputs(files_, names_, status_, &inputs_)) return fail();
    if (!checkFileRoles(files_, inputs_.kel.continuationPaths(), &report_->error)) {
      return fail();
    }
    step_ = "writing " + quoteName(end_.list.target);
    // Every document's place, and the archive's, is known good before
    // anything is written: a bulletin that could never go into place must
    // not cost the list's temporary, nor the leftovers of a killed run.
    if (!checkPlaces(files_, &report_->error)) return fail();
    warnOfOtherWriters();
    if (!writeHeadings()) return fail();
    if (!reportInputs()) return fail();
    if (!categoryPasses()) return fail();
    if (!writeTotals()) return fail();
    prepareEnd();
    if (options_.strict) {
      // The warning the end of the run would give is known now.
      warn(WarningKind::kKeptText, keptTextWarning(end_));
      if (const size_t n = report_->warnings.countedForStrict(); n > 0) {
        report_->error = strictFailure(n);
        return fail();
      }
    }
    step_ = "finishing the run";
    // Under --strict what the archiver says fails the run there, with last
    // night's documents put back.
    bool completed = finishRun(end_, status_, env_.commands, &report_->error, report_->warnings);
    // A signal during the archiver: last night's documents are back, and the
    // caller must still learn how the run ended.
    if (interrupted()) return kExitFailed;
    if (completed && summary_) summarise(end_, settings_, categoriesDone_, bbsTally_, summary_);
    return completed ? kExitCompleted : kExitFailed;
  }

  // Memory ran out: one line naming the step and its file, and the end of
  // any failed run.
  ExitStatus outOfMemory() {
    if (step_ == kReadingInputs) {
      step_ = "reading " + quoteName(files_.categoryFile);
      if (inputs_.kel.recordNumber() > 0) {
        step_ = "reading " + quoteName(inputs_.kel.currentName()) + " at record " +
                CountText(inputs_.kel.recordNumber()).c_str();
      }
    }
    report_->error = "out of memory " + step_;
    return fail();
  }

 private:
  // The steps of a run up to its first write, each as the run takes it.
  void checkSteps(CheckFindings* f) {
    if (!checkDrives() || !loadConfiguration()) return;
    listSettings(settings_, f);
    if (!resolveSettings()) return;
    listResolvedNames(settings_, files_, f);
    if (!readInputs(files_, names_, status_, &inputs_) || !checkFileRoles(files_, inputs_.kel.continuationPaths(), &report_->error)) {
      return;
    }
    warnOfOtherWriters();
    if (!checkPlaces(files_, &report_->error) || !checkBbsAd() || !reportInputs()) return;
    f->inputsRead = true;
    listInputs(files_.categoryFile, inputs_, f);
    prepareEnd();
    if (options_.newSince) warnOfUndated(undatedRecords(inputs_));
    warn(WarningKind::kKeptText, keptTextWarning(end_));
  }

  // An empty text is no warning.
  void warn(WarningKind kind, std::string text) {
    if (!text.empty()) report_->warnings.add(kind, std::move(text));
  }

  ExitStatus fail() {
    inputs_.kel.close();
    abandonRun(end_, status_, report_->warnings);
    // A termination signal is often what made the step fail: it is recorded.
    interrupted();
    return kExitFailed;
  }

  bool interrupted() {
    if (int sig = pendingTermination(); sig != 0) {
      report_->signal = sig;
      return true;
    }
    return false;
  }

  // A drive must stand for a directory, or every name on it would fail
  // with a reason that hides the slip.
  bool checkDrives() {
    for (const DriveMapping& d : options_.drives) {
      std::error_code ec;
      if (!std::filesystem::is_directory(d.directory, ec)) {
        report_->error = std::string("--drive ") + d.letter + ":=" + d.directory + ": " +
                         (ec ? ec.message() : "not a directory");
        return false;
      }
    }
    return true;
  }

  // Two runs in one board would share the work files: the second ends at
  // once, without waiting for the first.
  bool lockBoard() {
    long holder = 0;
    std::string reason;
    switch (lock_.acquire(&holder, &reason)) {
      case BoardLock::Outcome::kHeld:
        return true;
      case BoardLock::Outcome::kBusy:
        report_->error = "another kel_lst run " +
                         (holder > 0 ? "(pid " + std::to_string(holder) + ") " : std::string()) +
                         "is working in " + quoteName(boardDirectory());
        return false;
      case BoardLock::Outcome::kLeftBusy:
        report_->error = "kel_lst run " + std::to_string(holder) +
                         " has ended, but a program it started is still working in " +
                         quoteName(boardDirectory());
        return false;
      case BoardLock::Outcome::kUnsupported:
        warn(WarningKind::kBoardLock, "board directory not locked: " + quoteName(boardDirectory()) +
                                          ": " + reason +
                                          "; a second run at the same time is not kept out");
        return true;
    }
    return true;
  }

  static std::string boardDirectory() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string(".") : dir.string();
  }

  // What a run that ended before it was done (SIGKILL, a power cut) left:
  // its journal, replayed now that the lock proves it and every program it
  // started have ended. Tonight's settings play no part.
  bool recover() {
    Journal::Found found;
    std::vector<ReplayProblem> problems;
    std::string reason;
    if (journal_.recover(&found, &problems, &reason)) return true;
    if (problems.empty()) {
      report_->error = "cannot read: " + quoteName(journal_.path()) + ": " + reason;
      return false;
    }
    for (size_t i = 1; i < problems.size(); ++i) {
      warn(WarningKind::kJournal, replayProblemText(problems[i]));
    }
    report_->error = replayProblemText(problems[0]) + " (a run that ended before it was done; " +
                     quoteName(journal_.path()) + " stays for the next run)";
    return false;
  }

  // kel_lst.cfg names the programs the run starts, and the board directory
  // holds the work files it hands to them: both are the run's user's alone.
  void warnOfOtherWriters() {
    if (writableByOthers(".")) {
      warn(WarningKind::kOtherWriters,
           "board directory writable by other users: " + quoteName(boardDirectory()) +
               ": they could change what the run reads and starts");
    }
    if (writableByOthers(files_.config)) {
      warn(WarningKind::kOtherWriters,
           "kel_lst.cfg writable by other users: " + quoteName(files_.config) +
               ": it names the programs the run starts");
    }
    warnOfOpenOutputDirectories(files_, &report_->warnings);
  }

  bool loadConfiguration() {
    const SetUp setUp{status_, env_.keyboard, env_.terminalProblem, checking_, &journal_};
    return kel::loadConfiguration(setUp, names_, &files_, &settings_, &report_->warnings,
                                  &report_->error);
  }

  // Every name of the settings, once, before any file is touched.
  bool resolveSettings() {
    return resolveBoardFiles(settings_, names_,
                             {options_.utf8Copy, options_.newSince ? options_.newList : "",
                              options_.html, options_.json},
                             &files_, &report_->error);
  }

  // What the end of the run takes from the settings.
  void prepareEnd() {
    end_.list.target = files_.list.name;
    end_.compressionLetter = settings_.compressionLetter();
    ArchiverNames archived = archiverNames(settings_.compressedFilePath(),
                                           settings_.directoryTextFilePath(), files_.compressed,
                                           files_.list.name);
    end_.compressedFileCopy = std::move(archived.compressedFileCopy);
    end_.directoryTextCopy = std::move(archived.directoryTextCopy);
    end_.deleteRequested = settings_.deleteRequested();
    end_.archive = files_.archive.name;
    end_.archiveFile = files_.archive.path;
    end_.strict = options_.strict;
  }

  void warnOfUndated(int64_t n) {
    if (n > 0) warn(WarningKind::kUndated, undatedWarning(n));
  }

  // The ad read as the list copies it, into a list that is not open.
  bool checkBbsAd() {
    if (!settings_.bbsAdUsed()) return true;
    DosWriter nowhere;
    DirectoryTextFile probe(nowhere, files_.list.name);
    if (!probe.copyBbsAd(files_.bbsAd, report_->warnings, &report_->error)) return false;
    warn(WarningKind::kCut, bbsAdCutWarning(files_.bbsAd, probe.bbsAdCut()));
    return true;
  }

  bool writeHeadings() {
    status_.sync();
    return documents_.start(files_, journal_, options_.newSince, &report_->error) &&
           documents_.writeHeadings(settings_, files_, env_.clock.now(), inputs_,
                                    &report_->warnings, &report_->error);
  }

  // The inputs' warnings in the order of RunReport, then their error.
  bool reportInputs() {
    addInputWarnings(inputs_, &report_->warnings);
    if (!inputs_.error.empty()) {
      report_->error = inputs_.error;
      return false;
    }
    return true;
  }

  bool categoryPasses() {
    CategoryPassContext ctx{inputs_.records, documents_.list(),    end_.bulletin.writer,
                            status_,         env_.commands,        bbsTally_,
                            hold_,           end_.bulletin.target, files_.holdFile,
                            files_.newFile,  &report_->warnings};
    ctx.web = documents_.web();
    // The work files are the journal's before the passes make them.
    if (!journal_.record({{JournalEntry::Kind::kWorkFile, files_.holdFile, ""},
                          {JournalEntry::Kind::kWorkFile, files_.newFile, ""}},
                         &report_->error)) {
      report_->error = "cannot write: " + quoteName(journal_.path()) + ": " + report_->error;
      return false;
    }
    end_.workFiles = {files_.holdFile, files_.newFile};
    const std::vector<CategoryEntry>& entries = inputs_.categories.entries;
    std::vector<std::string> dirs;
    if (!makeWorkDirectories(&dirs)) return false;
    auto after = [this, &entries](size_t i, const Tally& before, const std::string& newFile,
                                  std::string*) {
      if (documents_.listsNewFiles() &&
          !documents_.addNewFiles(entries[i], newFile, &report_->error)) {
        return false;
      }
      tellCategoryDone(entries[i], before);
      return true;
    };
    // A batch more at a time, up to kWorkDirectoriesPerSorter for each
    // sorter at work at a time.
    auto more = [this](std::vector<std::string>* made, std::string* err) {
      const size_t most = std::min(jobs_ * kWorkDirectoriesPerSorter, inputs_.categories.entries.size());
      const size_t count = std::min(jobs_, most - std::min(most, made->size()));
      if (count == 0) return true;
      if (!addWorkDirectories(made, count, true)) {
        *err = report_->error;
        return false;
      }
      return true;
    };
    bool ok = runCategoryPasses(entries, ctx, dirs, after, [this] { return interrupted(); },
                                &report_->error, jobs_, more);
    // Their files go now; the journal takes whatever is left.
    for (const std::string& dir : dirs) {
      removeFile(dir + "/" + kHoldFile);
      removeFile(dir + "/" + kNewFile);
      removeDirectory(dir);
    }
    return ok && !interrupted();
  }

  // With more than one job: a work directory for each sorter at work at a
  // time to begin with.
  bool makeWorkDirectories(std::vector<std::string>* dirs) {
    size_t jobs = options_.jobs > 0 ? static_cast<size_t>(options_.jobs) : usableProcessors();
    jobs = std::min(jobs, inputs_.categories.entries.size());
    if (jobs < 2 || !env_.commands.runsSideBySide()) return true;
    jobs_ = jobs;
    return addWorkDirectories(dirs, jobs);
  }

  // `count` work directories more, numbered on from the last, named in the
  // journal before they are made. What stands at a name is not the run's
  // (the journal would take it away): the run ends, or, when `ahead`
  // (directories beyond one per sorter, which the run can do without),
  // makes none from that name on.
  bool addWorkDirectories(std::vector<std::string>* dirs, size_t count, bool ahead = false) {
    std::vector<std::string> fresh;
    std::vector<JournalEntry> made;
    for (size_t i = dirs->size() + 1; fresh.size() < count; ++i) {
      const std::string name = std::string(kWorkDirectoryPrefix) + std::to_string(i);
      if (pathExists(name)) {
        if (ahead) break;
        report_->error = "cannot create: " + quoteName(name) + ": " + systemReason(EEXIST);
        return false;
      }
      fresh.push_back(name);
      made.push_back({JournalEntry::Kind::kWorkDirectory, name, ""});
    }
    if (fresh.empty()) return true;
    if (!journal_.record(made, &report_->error)) {
      report_->error = "cannot write: " + quoteName(journal_.path()) + ": " + report_->error;
      return false;
    }
    for (const std::string& dir : fresh) {
      std::string reason;
      if (!makePrivateDirectory(dir, &reason)) {
        report_->error = "cannot create: " + quoteName(dir) + ": " + reason;
        return false;
      }
      dirs->push_back(dir);
    }
    return true;
  }

  void tellCategoryDone(const CategoryEntry& entry, const Tally& before) {
    ++categoriesDone_;
    if (!env_.categoryDone) return;
    env_.categoryDone(categoryDoneLine(categoriesDone_, inputs_.categories.entries.size(), entry,
                                       {bbsTally_.files - before.files, bbsTally_.bytes - before.bytes}));
  }

  bool writeTotals() {
    return documents_.writeTotals(bbsTally_, &report_->warnings, &report_->error);
  }

  const RunOptions& options_;
  RunEnvironment& env_;
  BoardLock lock_;
  Journal journal_;  // the night's commit; recovered once the lock is held
  StatusScreen& status_;
  RunReport* report_;
  RunSummary* summary_;
  NameResolver names_;
  Settings settings_;
  BoardFiles files_;
  EndOfRun end_;
  NightDocuments documents_{end_};
  BoardInputs inputs_;
  DosWriter hold_;
  Tally bbsTally_;
  int64_t categoriesDone_ = 0;
  size_t jobs_ = 0;  // sorters at work at a time, with work directories
  bool checking_ = false;  // --check: read everything, write nothing
  // What the run is doing, for the line that tells it ran out of memory.
  static constexpr const char* kReadingInputs = "reading the inputs";
  std::string step_ = std::string("reading ") + quoteName(kConfigFile);
};

}  // namespace

ExitStatus checkKelList(const RunOptions& options, RunEnvironment& env, RunReport* report,
                        CheckFindings* findings) {
  Run run(options, env, report, nullptr);
  try {
    return run.check(findings);
  } catch (const std::bad_alloc&) {
    // Nothing was started: the report says so, and no more.
    report->error = findings->error = "out of memory reading the inputs";
    return kExitFailed;
  }
}

ExitStatus runKelList(const RunOptions& options, RunEnvironment& env, RunReport* report,
                      RunSummary* summary) {
  Run run(options, env, report, summary);
  try {
    return run.go();
  } catch (const std::bad_alloc&) {
    return run.outOfMemory();
  }
}

}  // namespace kel
