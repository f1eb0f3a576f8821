// The board's files as the host holds them: the settings' names resolved,
// each once; the roles checked (no output is an input); and the place of
// every document and of the archive checked before anything is written.
// The run, --check and the end of the run all read the one BoardFiles.
#pragma once

#include <string>
#include <vector>

#include "listing/category_pass.h"
#include "packaging/finish_run.h"
#include "platform/dos_names.h"
#include "settings/settings.h"
#include "text/warnings.h"

namespace kel {

inline constexpr const char* kConfigFile = "kel_lst.cfg";

// A file the run replaces: a document or the archive.
struct OutputFile {
  std::string name;    // the host name (a setting's, resolved; an option's as given); empty: none
  std::string origin;  // where the name comes from, for messages: a setting's place, an option
  // The file replaced: `name` with its links followed (a bulletin linked
  // into the BBS's text directory stays linked), or empty with the reason
  // in `linkError` when they cannot be followed.
  std::string path;
  std::string linkError;
  bool used() const { return !name.empty(); }
};

struct BoardFiles {
  std::string config = kConfigFile;
  std::string categoryFile, kelFile;
  std::string bbsAd;       // empty when the settings name none
  std::string compressed;  // its directory resolved; the archiver adds the extension
  std::string holdFile = kHoldFile, newFile = kNewFile;
  OutputFile list, bulletin;
  // From the command line, when asked for: the UTF-8 copy, the new-files
  // list, the web page and the JSON.
  OutputFile utf8Copy, newList, html, json;
  // The file the archiver updates, found as it finds it (last night's
  // mlist.zip for MLIST); unused when no archiver is chosen.
  OutputFile archive;

  // The documents in the order they are made: the list, the bulletin, then
  // those the command line asks for.
  std::vector<const OutputFile*> documents() const;
};

// kel_lst.cfg as the directory holds it (a board copied off DOS may hold it
// as KEL_LST.CFG), into files->config.
bool findConfigFile(const NameResolver& names, BoardFiles* files, std::string* err);

// Every name of the settings, and the work files, resolved once before any
// file is touched; the command line's documents (empty: not asked for)
// are the host's own names. The error names the setting.
struct CommandLineDocuments {
  std::string utf8Copy, newList, html, json;
};
bool resolveBoardFiles(const Settings& s, const NameResolver& names,
                       const CommandLineDocuments& extra, BoardFiles* files, std::string* err);

// A slip in the settings must never overwrite the board's own files: the
// documents and the archive may not be an input, a work file or each other,
// and no input may be a work file, which every category pass rewrites.
bool checkFileRoles(const BoardFiles& files, const std::vector<std::string>& continuationPaths,
                    std::string* err);

// Everything that could keep a document or the archive from replacing last
// night's, found before anything is written, in the order they are made: a
// directory or another kind of file in its place, a directory that takes no
// new file, a file that may not be renamed over. The message names the
// setting or the option.
bool checkPlaces(const BoardFiles& files, std::string* err);

// One warning for each directory a document or the archive is kept in (by
// its name, or by the file its links name) that other users may write or
// that another user (not root) owns,
// each directory once; the board's directory is left out, warned of as
// such. The warning names the setting or option of the first file there.
void warnOfOpenOutputDirectories(const BoardFiles& files, Warnings* warnings);

// Starts `doc` as tonight's `file`: a temporary beside the file it
// replaces, announced in `journal`, with last night's owner and mode.
bool createDocument(PendingDocument& doc, const OutputFile& file, Journal& journal,
                    std::string* err);

}  // namespace kel
