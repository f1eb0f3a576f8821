#include "platform/dos_names.h"

#include <algorithm>

namespace kel {

namespace {

// Changes ASCII letters alone, whatever the locale, so the bytes of accented or multibyte
// characters must match exactly.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An empty `dir` means the current directory: the name is returned bare, since a slash in front
// would make it absolute.
std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path = dir;
  if (path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

// DOS drops the blanks and dots that end a name ("KELFILE." is KELFILE).
std::string_view withoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.remove_suffix(1);
  return s;
}

// An entry stands for a component written in another case, or with the
// trailing blanks and dots that DOS drops from a name.
bool dosMatch(std::string_view entry, std::string_view component) {
  // Only the component is trimmed: "CATS.DAT " finds "cats.dat", but an entry that itself ends in
  // blanks needs a component with the same blanks.
  return equalsIgnoringCase(entry, component) ||
         equalsIgnoringCase(entry, withoutTrailingBlanks(component));
}

bool isDots(std::string_view c) { return c == "." || c == ".."; }

// Only a name DOS could have held has an 8.3 form: no control character,
// blank or character DOS refuses in a name.
bool dosCharacters(std::string_view name) {
  for (unsigned char c : withoutTrailingBlanks(name)) {
    if (c <= ' ' || std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The components of `name` (after its drive). Each name loses the dots
// that end it ("C:\BBS.\X" is C:\BBS\X). On a drive (`onDrive`), "." is
// left out and ".." takes the one before it away, and at the top of the
// drive stays there, as DOS has it; up to `climb` ".." that go above where
// a relative name starts are kept, as the way to the drive's top.
// Elsewhere "." and ".." stay for the host to follow, links and all.
std::vector<std::string> dosComponents(std::string_view name, bool onDrive, size_t climb) {
  std::vector<std::string> out;
  size_t above = 0;  // the ".." kept at the front
  size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && isSeparator(name[i])) ++i;
    size_t start = i;
    while (i < name.size() && !isSeparator(name[i])) ++i;
    std::string_view c = name.substr(start, i - start);
    if (c.empty()) continue;
    if (!onDrive && isDots(c)) {
      out.emplace_back(c);
      continue;
    }
    if (c == ".") continue;
    if (c == "..") {
      if (out.size() > above) {
        out.pop_back();
      } else if (above < climb) {
        out.emplace_back("..");
        ++above;
      }
      continue;
    }
    if (c.find_first_not_of('.') != std::string_view::npos) {
      while (c.back() == '.') c.remove_suffix(1);
    }
    out.emplace_back(c);
  }
  return out;
}

// True when `name` has a ".." among its components.
bool climbs(std::string_view name) {
  for (size_t i = 0; (i = name.find("..", i)) != std::string_view::npos; i += 2) {
    if ((i == 0 || isSeparator(name[i - 1])) && (i + 2 == name.size() || isSeparator(name[i + 2]))) {
      return true;
    }
  }
  return false;
}

std::string ambiguity(const std::string& dir, std::vector<std::string> matches) {
  // Directory order is arbitrary; sorting keeps the message the same from run to run.
  std::sort(matches.begin(), matches.end());
  constexpr size_t kNamed = 3;
  std::string text = "ambiguous: ";
  size_t named = std::min(matches.size(), kNamed);
  for (size_t i = 0; i < named; ++i) {
    // Three matches read "a", "b" and "c"; with five, commas join the first three and " and 2
    // more" follows.
    if (i > 0) text += i + 1 == named && matches.size() <= kNamed ? " and " : ", ";
    text += '"' + join(dir, matches[i]) + '"';
  }
  if (matches.size() > kNamed) text += " and " + std::to_string(matches.size() - kNamed) + " more";
  return text + (matches.size() == 2 ? " both match" : " all match");
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string dosShortName(std::string_view name) {
  const size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot), ext;
  if (dot != std::string_view::npos) ext = name.substr(dot + 1);
  if (stem.empty()) return std::string(name);
  std::string out(stem.substr(0, 8));
  if (dot != std::string_view::npos) out += "." + std::string(ext.substr(0, 3));
  return out;
}

std::string withExtension(const std::string& name, std::string_view upperExt) {
  // Only the last component decides the case: "bbs/MLIST" with "ZIP" gives "bbs/MLIST.ZIP", while
  // "BBS/MList" gives "BBS/MList.zip".
  const size_t slash = name.rfind('/');
  bool lower = false;
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < name.size(); ++i) {
    lower = lower || (name[i] >= 'a' && name[i] <= 'z');
  }
  std::string out = name + ".";
  for (char c : upperExt) out += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::optional<DriveMapping> parseDriveMapping(std::string_view text, std::string* err) {
  // "C:=" is three characters long, so the minimum of four also refuses an empty directory.
  if (text.size() < 4 || !isDriveLetter(text[0]) || text[1] != ':' || text[2] != '=') {
    *err = "expected a drive letter, a colon, = and a directory, as in C:=/srv/bbs";
    return std::nullopt;
  }
  return DriveMapping{upper(text[0]), std::string(text.substr(3))};
}

NameResolver::NameResolver() : lookup_(&hostDirectories()) {}

// The lookup is kept by address and must outlive the resolver; the default argument's
// temporary-free reference comes from hostDirectories().
NameResolver::NameResolver(std::vector<DriveMapping> drives, char currentDrive,
                           const DirectoryLookup& lookup)
    : drives_(std::move(drives)), currentDrive_(upper(currentDrive)), lookup_(&lookup) {}

std::optional<NameResolver::HostForm> NameResolver::hostForm(std::string_view name,
                                                             std::string* err) const {
  HostForm form;
  auto driveDirectory = [&](char letter) -> const std::string* {
    for (const DriveMapping& d : drives_) {
      if (d.letter == letter) return &d.directory;
    }
    return nullptr;
  };
  // On a drive DOS's ".." holds: a name on a mapped drive, or any but a
  // host path while the current directory is on one.
  bool onDrive = currentDrive_ != 0;
  if (name.size() >= 2 && isDriveLetter(name[0]) && name[1] == ':') {
    const char letter = upper(name[0]);
    const std::string* dir = driveDirectory(letter);
    if (!dir) {
      *err = std::string("drive ") + letter + ": is not mapped (give --drive " + letter + ":=DIR)";
      return std::nullopt;
    }
    // Without a separator after it ("C:CATS.DAT") the name is on that
    // drive's current directory, which for a mapped drive is its top.
    form.base = *dir;
    name.remove_prefix(2);
    onDrive = true;
  } else if (!name.empty() && name[0] == '\\') {
    const std::string* dir = currentDrive_ ? driveDirectory(currentDrive_) : nullptr;
    form.base = dir ? *dir : "/";
  } else if (!name.empty() && name[0] == '/') {
    form.base = "/";  // a host path: a Linux board's settings name files so
    onDrive = false;
  }
  // A relative name climbs at most to the top of the current drive.
  const size_t climb = form.base.empty() && onDrive ? depthBelowDrive() : 0;
  form.components = dosComponents(name, onDrive, climb);
  return form;
}

ResolvedName NameResolver::walk(const HostForm& form, size_t lookedUp) const {
  ResolvedName result;
  // Most names match as written: one look settles them.
  std::string asWritten = form.base;
  for (size_t i = 0; i < lookedUp; ++i) asWritten = join(asWritten, form.components[i]);
  if (lookup_->exists(asWritten.empty() ? "." : asWritten)) {
    result.path = std::move(asWritten);
    for (size_t i = lookedUp; i < form.components.size(); ++i) {
      result.path = join(result.path, form.components[i]);
    }
    return result;
  }

  std::string path = form.base;
  bool missing = false;  // from here on nothing exists: the rest as written
  std::vector<std::string> names, matches;
  for (size_t i = 0; i < form.components.size(); ++i) {
    const std::string& component = form.components[i];
    std::string next = join(path, component);
    if (missing || i >= lookedUp || component == "." || component == ".." ||
        lookup_->exists(next)) {
      path = std::move(next);
      continue;
    }
    names.clear();
    matches.clear();
    if (lookup_->entries(path.empty() ? "." : path, &names)) {
      for (std::string& n : names) {
        if (dosMatch(n, component)) matches.push_back(std::move(n));
      }
    }
    // Not found as written in any case: a name longer than 8.3 is found by
    // its 8.3 form, as DOS would have made it ("MASTERLIST.TXT" finds
    // masterli.txt).
    if (const std::string shortForm = dosShortName(withoutTrailingBlanks(component));
        matches.empty() && shortForm != withoutTrailingBlanks(component) && dosCharacters(component)) {
      for (std::string& n : names) {
        if (equalsIgnoringCase(n, shortForm)) matches.push_back(std::move(n));
      }
    }
    if (matches.size() > 1) {
      result.error = ambiguity(path, std::move(matches));
      return result;
    }
    if (matches.empty()) {
      missing = true;
      path = std::move(next);
    } else {
      path = join(path, matches[0]);
    }
  }
  result.path = std::move(path);
  return result;
}

// A host name that matches as written is given back exactly as written, so
// that messages and commands name it as the settings do.
bool NameResolver::standsAsWritten(std::string_view name, bool directoryOnly) const {
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.size() >= 2 && isDriveLetter(name[0]) && name[1] == ':') return false;
  // On a drive, ".." stops at its top: found as written it might not.
  if (currentDrive_ && name[0] != '/' && climbs(name)) return false;
  if (!directoryOnly) return lookup_->exists(std::string(name));
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return true;
  return lookup_->exists(slash == 0 ? "/" : std::string(name.substr(0, slash)));
}

bool NameResolver::onMappedDrive(std::string_view name) const {
  if (name.size() < 2 || !isDriveLetter(name[0]) || name[1] != ':') return false;
  return std::any_of(drives_.begin(), drives_.end(),
                     [&](const DriveMapping& d) { return d.letter == upper(name[0]); });
}

// Both resolve the same way; only the number of components looked up
// differs: all of them, or all but the last.
ResolvedName NameResolver::resolveName(std::string_view name, bool directoryOnly) const {
  ResolvedName result;
  if (name.empty()) return result;
  if (standsAsWritten(name, directoryOnly)) {
    result.path = name;
    return result;
  }
  std::optional<HostForm> form = hostForm(name, &result.error);
  if (!form) return result;
  const size_t components = form->components.size();
  return walk(*form, directoryOnly && components > 0 ? components - 1 : components);
}

ResolvedName NameResolver::resolve(std::string_view name) const { return resolveName(name, false); }

ResolvedName NameResolver::resolveDirectory(std::string_view name) const {
  return resolveName(name, true);
}

}  // namespace kel
