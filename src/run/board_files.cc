#include "run/board_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "listing/category_pass.h"
#include "packaging/archiver.h"
#include "platform/board_lock.h"
#include "platform/file_ops.h"
#include "platform/journal.h"
#include "platform/link_owner.h"
#include "text/message_text.h"

namespace kel {

namespace {

struct NamedFile {
  const char* role;
  std::string name;
};

// The place a document or the archive is written: its links followed here,
// once, for the checks, the temporaries and the end of the run.
// A link another user owns is never followed: in a directory others may
// write (an upload area), it would choose which of this user's files the
// run replaces.
OutputFile outputFile(std::string name, std::string origin) {
  OutputFile f{std::move(name), std::move(origin), "", ""};
  if (!f.used()) return f;
  if (std::optional<ForeignLink> foreign = foreignLinkOn(f.name)) {
    f.linkError = (foreign->link == f.name ? std::string("a symbolic link")
                                           : "the symbolic link " + quoteName(foreign->link)) +
                  " owned by " + ownerText(*foreign) +
                  ", not by the user running kel_lst or by root";
  } else if (followLinks(f.name, &f.path, &f.linkError)) {
    return f;
  }
  f.path.clear();
  return f;
}

// A document is written to a temporary beside it: when that cannot be made,
// the document itself may well be writable, so the message says which file
// failed and what the directory needs.
std::string temporaryFailure(const std::string& target, const std::string& path,
                             const std::string& reason) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  std::string text = "cannot create a temporary file in " + quoteName(dir.empty() ? "." : dir) +
                     " for " + quoteName(target) + ": " + reason;
  if (reason == systemReason(EACCES) || reason == systemReason(EROFS)) {
    text += " (the directory must be writable)";
  }
  return text;
}

bool replaceable(const OutputFile& f, std::string* err, bool archive = false) {
  const std::string place = f.origin + ": ";
  // A document that is a symbolic link is written through: the file it
  // names is replaced, and the link stays.
  if (!f.linkError.empty()) {
    *err = place + "cannot replace " + quoteName(f.name) + ": " + f.linkError;
    return false;
  }
  if (std::string problem = replaceProblem(f.path); !problem.empty()) {
    *err = place + "cannot replace " + quoteName(f.name) + ": " + problem;
    return false;
  }
  // The temporary goes beside the file it replaces.
  if (std::string problem = newFileProblem(directoryOf(f.path)); !problem.empty()) {
    *err = place + temporaryFailure(f.name, f.path, problem);
    return false;
  }
  // The names the run makes beside it: anything standing there (the replay
  // of a killed run has removed its own) is someone else's and stays.
  std::vector<std::string> own = {temporaryNameFor(f.path), keptNameFor(f.path)};
  if (archive) own.push_back(temporaryNameFor(keptNameFor(f.path)));
  for (const std::string& name : own) {
    std::string reason;
    if (!nameIsFree(name, &reason)) {
      *err = place + "cannot create " + quoteName(name) + ": " + reason + " (" + kNotOurs + ")";
      return false;
    }
  }
  return true;
}

// Two names in one directory that the DOS names' lookup takes for one
// another: equal but for letter case, or one the 8.3 form of the other. An
// output made under the one would be found for the other the next night
// (or make it ambiguous), hiding an input as surely as overwriting it.
bool dosTwins(const std::string& a, const std::string& b) {
  const std::string baseA = baseNameOf(a), baseB = baseNameOf(b);
  if (!equalsIgnoringCase(baseA, baseB) && !equalsIgnoringCase(dosShortName(baseA), baseB) &&
      !equalsIgnoringCase(baseA, dosShortName(baseB))) {
    return false;
  }
  return sameFile(directoryOf(a), directoryOf(b));
}

}  // namespace

std::vector<const OutputFile*> BoardFiles::documents() const {
  std::vector<const OutputFile*> docs = {&list, &bulletin};
  for (const OutputFile* extra : {&utf8Copy, &newList, &html, &json}) {
    if (extra->used()) docs.push_back(extra);
  }
  return docs;
}

bool findConfigFile(const NameResolver& names, BoardFiles* files, std::string* err) {
  ResolvedName found = names.resolve(kConfigFile);
  if (!found.ok()) {
    *err = std::string(kConfigFile) + ": " + found.error;
    return false;
  }
  files->config = found.path;
  return true;
}

bool resolveBoardFiles(const Settings& s, const NameResolver& names,
                       const CommandLineDocuments& extra, BoardFiles* files, std::string* err) {
  auto resolve = [&](Settings::Line line, std::string* out, bool directoryOnly = false) {
    std::string name = s.fileName(line);
    ResolvedName r = directoryOnly ? names.resolveDirectory(name) : names.resolve(name);
    if (!r.ok()) {
      *err = settingPlace(line) + ": " + quoteName(name) + ": " + r.error;
      return false;
    }
    *out = std::move(r.path);
    return true;
  };
  auto document = [&](Settings::Line line, OutputFile* out) {
    std::string path;
    if (!resolve(line, &path)) return false;
    *out = outputFile(std::move(path), settingPlace(line));
    return true;
  };
  // Last night's work files left by DOS as HOLD_FIL and NEW_FIL are used in
  // place, not joined by a second pair.
  auto workFile = [&](const char* name, std::string* out) {
    ResolvedName r = names.resolve(name);
    if (!r.ok()) {
      *err = "the work file " + quoteName(name) + ": " + r.error;
      return false;
    }
    *out = std::move(r.path);
    return true;
  };
  // The archive as the archivers resolve it from the name they are given,
  // so that the run keeps, checks and puts back the very file they update.
  auto archive = [&]() {
    std::optional<std::string> name = archiveFileFor(s.compressionLetter(), files->compressed);
    if (!name) return true;
    ResolvedName r = NameResolver().resolve(*name);
    if (!r.ok()) {
      *err = settingPlace(Settings::kCompressedFilePath) + ": " + quoteName(*name) + ": " + r.error;
      return false;
    }
    files->archive = outputFile(std::move(r.path), settingPlace(Settings::kCompressedFilePath));
    return true;
  };
  // Names from the command line are the host's own, but for one on a
  // mapped drive (C:\BBS\FILES.TXT), which is resolved as a setting's is.
  // One that can only be meant for DOS (D:\...) on a drive not mapped is
  // the setting's error, not a file of that name made here.
  auto commandLineFile = [&](const std::string& name, const char* option, OutputFile* out) {
    ResolvedName r{name, ""};
    const bool dosDrive = name.size() > 2 && name[1] == ':' && name[2] == '\\' &&
                          ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (dosDrive || names.onMappedDrive(name)) r = names.resolve(name);
    if (!r.ok()) {
      *err = std::string(option) + ": " + quoteName(name) + ": " + r.error;
      return false;
    }
    *out = outputFile(std::move(r.path), option);
    return true;
  };
  return commandLineFile(extra.utf8Copy, "--utf8", &files->utf8Copy) &&
         commandLineFile(extra.newList, "--new-list", &files->newList) &&
         commandLineFile(extra.html, "--html", &files->html) &&
         commandLineFile(extra.json, "--json", &files->json) &&
         resolve(Settings::kCategoryFilePath, &files->categoryFile) &&
         resolve(Settings::kKelFilePath, &files->kelFile) &&
         document(Settings::kDirectoryTextFilePath, &files->list) &&
         resolve(Settings::kCompressedFilePath, &files->compressed, true) &&
         document(Settings::kBulletinPath, &files->bulletin) &&
         (!s.bbsAdUsed() || resolve(Settings::kBbsAdPath, &files->bbsAd)) &&
         workFile(kHoldFile, &files->holdFile) && workFile(kNewFile, &files->newFile) &&
         archive();
}

bool checkFileRoles(const BoardFiles& files, const std::vector<std::string>& continuationPaths,
                    std::string* err) {
  std::vector<NamedFile> outputs = {
      {"the Directory Text File", files.list.name},
      {"the bulletin", files.bulletin.name},
  };
  if (files.utf8Copy.used()) outputs.push_back({"the UTF-8 copy", files.utf8Copy.name});
  if (files.newList.used()) outputs.push_back({"the new-files list", files.newList.name});
  if (files.html.used()) outputs.push_back({"the web page", files.html.name});
  if (files.json.used()) outputs.push_back({"the JSON list", files.json.name});
  // The archiver writes through a link, as the documents are written.
  if (files.archive.used()) outputs.push_back({"the archive", files.archive.name});
  std::vector<NamedFile> inputs = {
      {"kel_lst.cfg", files.config},
      {"the Category File", files.categoryFile},
      {"the KEL file", files.kelFile},
  };
  if (!files.bbsAd.empty()) inputs.push_back({"the BBS ad", files.bbsAd});
  const NamedFile work[] = {{"the work file hold_fil", files.holdFile},
                            {"the work file new_fil", files.newFile}};
  // The chain is the board's database as much as the KEL file is. (A
  // continuation file that is a work file only ends the chain, with a
  // warning, so it is not checked against the work files here.)
  std::vector<NamedFile> chain;
  for (const std::string& path : continuationPaths) {
    chain.push_back({"a continuation file of the KEL file", path});
  }

  auto clash = [&](const NamedFile& out, const NamedFile& other) {
    if (!sameFile(out.name, other.name) && !dosTwins(out.name, other.name)) return false;
    *err = "refusing to overwrite: " + quoteName(other.name) + ": " + out.role + " is " + other.role;
    return true;
  };
  // The names the run gives its own files: a document there would be
  // removed as the run's at its end (exit 0 and no document), or keep the
  // next night from making its own.
  auto ownName = [](const std::string& name) -> const char* {
    const std::string base = baseNameOf(name);
    if (isTemporaryOrKeptName(base)) {
      return "a name the run gives its own files (.kel-tmp, .kel-old)";
    }
    if (sameFile(name, kJournalFile)) return "the run's journal";
    if (sameFile(name, kLockFile)) return "the board's lock file";
    if (base.starts_with(kWorkDirectoryPrefix) && sameFile(directoryOf(name), ".")) {
      return "a work directory of the category passes";
    }
    return nullptr;
  };
  for (const NamedFile& out : outputs) {
    if (const char* own = ownName(out.name)) {
      *err = "refusing to overwrite: " + quoteName(out.name) + ": " + out.role + " is " + own;
      return false;
    }
    for (const NamedFile& in : inputs) {
      if (clash(out, in)) return false;
    }
    for (const NamedFile& c : chain) {
      if (clash(out, c)) return false;
    }
    for (const NamedFile& w : work) {
      if (clash(out, w)) return false;
    }
  }
  for (size_t i = 1; i < outputs.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (clash(outputs[i], outputs[j])) return false;
    }
  }
  for (const NamedFile& in : inputs) {
    for (const NamedFile& w : work) {
      if (sameFile(in.name, w.name)) {
        *err = "refusing to overwrite: " + quoteName(in.name) + ": " + in.role + " is " + w.role +
               ", which every category pass rewrites";
        return false;
      }
    }
  }
  return true;
}

bool checkPlaces(const BoardFiles& files, std::string* err) {
  for (const OutputFile* doc : files.documents()) {
    if (!replaceable(*doc, err)) return false;
  }
  // An archive that could never be made would fail the run once tonight's
  // documents had replaced last night's.
  return !files.archive.used() || replaceable(files.archive, err, true);
}

void warnOfOpenOutputDirectories(const BoardFiles& files, Warnings* warnings) {
  std::vector<const OutputFile*> outputs = files.documents();
  if (files.archive.used()) outputs.push_back(&files.archive);
  std::vector<FileId> seen;
  if (std::optional<FileId> board = fileIdentity(".")) seen.push_back(*board);
  for (const OutputFile* f : outputs) {
    for (const std::string* where : {&f->name, &f->path}) {
      if (where->empty()) continue;
      const std::string dir = directoryOf(*where);
      std::optional<FileId> id = fileIdentity(dir);
      if (!id || std::find(seen.begin(), seen.end(), *id) != seen.end()) continue;
      seen.push_back(*id);
      if (writableByOthers(dir)) {
        warnings->add(WarningKind::kOtherWriters,
                      f->origin + ": directory writable by other users: " + quoteName(dir) +
                          ": they could replace the file or keep it from being written");
      } else if (std::optional<uint32_t> owner = foreignOwnerOf(dir)) {
        // Its owner may change its mode and write there as well.
        warnings->add(WarningKind::kOtherWriters,
                      f->origin + ": directory owned by " + userText(*owner) + ": " +
                          quoteName(dir) + ": its owner could replace the file or keep it from "
                          "being written");
      }
    }
  }
}

bool createDocument(PendingDocument& doc, const OutputFile& file, Journal& journal,
                    std::string* err) {
  doc.target = file.name;
  if (!replaceable(file, err)) return false;
  const std::string place = file.origin + ": ";
  std::string reason;
  // Tonight's document keeps what last night's had: its permissions, and
  // its owner when the run is root's. The links were followed once, when
  // the names were resolved.
  if (!doc.file.begin(file.path, {&journal, ""}, &reason)) {
    switch (doc.file.failure()) {
      case ReplaceFile::Failure::kOwnerAndMode:
        *err = place + "cannot keep the owner and mode of " + quoteName(doc.target) + ": " + reason;
        break;
      case ReplaceFile::Failure::kTarget:
        *err = place + "cannot replace " + quoteName(doc.target) + ": " + reason;
        break;
      case ReplaceFile::Failure::kJournal:
        *err = "cannot write: " + quoteName(journal.path()) + ": " + reason;
        break;
      case ReplaceFile::Failure::kTemporary:
      case ReplaceFile::Failure::kNone:
        // Never one of this program's runs' (the journal names those):
        // the sysop should see what stands there before removing it.
        if (reason == systemReason(EEXIST)) {
          *err = place + "cannot create " + quoteName(temporaryNameFor(file.path)) + ": " + reason +
                 " (" + kNotOurs + ")";
        } else {
          *err = place + temporaryFailure(doc.target, file.path, reason);
        }
        break;
    }
    return false;
  }
  doc.writer.borrow(doc.file.fd());
  // Fsynced once whole: a list of hundreds of megabytes is on its way to
  // the disk by then.
  doc.writer.writeBehind();
  return true;
}

}  // namespace kel
