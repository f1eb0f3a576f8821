// File names as a DOS program wrote them, resolved to the host's files.
//
// A board kept by a DOS program (under an emulator, or copied off a FAT
// volume) names its files as DOS did: "C:\BBS\CATS.DAT", in any letter case,
// while the files on the host often stand in another case ("cats.dat"). The
// resolver turns such a name into the host path to open, create or replace:
//  - '\' separates directories like '/';
//  - a drive letter ("C:", either case) stands for a host directory given on
//    the command line; a name that starts with a separator and has no drive
//    is taken on the drive whose directory holds the current directory, else
//    from the host's root;
//  - "." is left out, and ".." stops at the top of the drive (a relative
//    name climbs at most to the top of the current one); a name loses the
//    dots that end it ("KELFILE." is KELFILE). A host path (starting with
//    '/') keeps its ".." for the host to follow;
//  - each component is looked up as written first; when no entry of that
//    exact name exists, the one entry whose name differs only in ASCII letter
//    case (or by trailing blanks, which DOS never keeps) is used, and failing
//    that, for a name longer than 8.3, the one of its 8.3 form
//    ("MASTERLIST.TXT" finds masterli.txt). Several such entries and no
//    exact one make the name ambiguous;
//  - a name that exists in no case keeps the rest as written, so a new file
//    is created under the name as written and an input fails to open there.
// A name whose files match as written costs one lstat().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// A drive letter and the host directory it stands for.
struct DriveMapping {
  char letter = 0;  // 'A' to 'Z'
  std::string directory;
  friend bool operator==(const DriveMapping&, const DriveMapping&) = default;
};

// Parses "C:=DIR" (letter in either case). Nothing, with the reason in *err,
// for any other form or an empty DIR.
std::optional<DriveMapping> parseDriveMapping(std::string_view text, std::string* err);

// The host's directories as the resolver looks into them; a seam, so that the
// resolution rules can be tried on any set of entries.
class DirectoryLookup {
 public:
  virtual ~DirectoryLookup() = default;
  // True when an entry of that name exists (of any kind; a symbolic link
  // counts as itself).
  virtual bool exists(const std::string& path) const = 0;
  // The names in directory `dir` ("." for the current one), "." and ".."
  // left out. False when it cannot be read (missing, not a directory).
  virtual bool entries(const std::string& dir, std::vector<std::string>* names) const = 0;
};

// The real file system.
const DirectoryLookup& hostDirectories();

// The outcome of resolving one name: the host path, or why there is none.
struct ResolvedName {
  std::string path;
  std::string error;  // e.g. "drive D: is not mapped (give --drive D:=DIR)"
  bool ok() const { return error.empty(); }
};

class NameResolver {
 public:
  // No drives; '\' still separates directories.
  NameResolver();
  // `currentDrive` is the drive that a name starting with a separator is
  // taken on (0: none, the host's root).
  NameResolver(std::vector<DriveMapping> drives, char currentDrive,
               const DirectoryLookup& lookup = hostDirectories());

  // The resolver for this process: the drive of the current directory is
  // the one whose directory holds it (the deepest such).
  static NameResolver forCurrentDirectory(std::vector<DriveMapping> drives);

  // The host path of `name` (see the top of this file). An empty name stays
  // empty.
  ResolvedName resolve(std::string_view name) const;

  // The host path of `name` with only its directory resolved: the last
  // component stays as written (the compressed file's name, to which the
  // archiver adds an extension).
  ResolvedName resolveDirectory(std::string_view name) const;

  const std::vector<DriveMapping>& drives() const { return drives_; }
  // True when `name` starts with the letter of a mapped drive and a colon.
  bool onMappedDrive(std::string_view name) const;

 private:
  // The name with its drive mapped and its separators as '/', split into
  // the part taken as it stands (a drive's directory, "/") and the
  // components to look up.
  struct HostForm {
    std::string base;
    std::vector<std::string> components;
  };
  std::optional<HostForm> hostForm(std::string_view name, std::string* err) const;
  ResolvedName resolveName(std::string_view name, bool directoryOnly) const;
  ResolvedName walk(const HostForm& form, size_t lookedUp) const;
  bool standsAsWritten(std::string_view name, bool directoryOnly) const;
  // How many directories the current one lies below the current drive's
  // top (0 when it is not inside it).
  size_t depthBelowDrive() const;

  std::vector<DriveMapping> drives_;
  char currentDrive_ = 0;
  const DirectoryLookup* lookup_;
};

// True when `a` and `b` differ at most in ASCII letter case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The 8.3 form DOS gives a longer name: up to 8 characters before the last
// dot and up to 3 after it ("MASTERLIST.TXT" is "MASTERLI.TXT"); a name
// that fits stays as it is.
std::string dosShortName(std::string_view name);

// `name` + "." + `upperExt`, the extension in lower case when the last
// component of `name` has a lower-case letter: the archive an archiver
// makes of a base name, as a DOS board kept in lower case would have it.
std::string withExtension(const std::string& name, std::string_view upperExt);

}  // namespace kel
