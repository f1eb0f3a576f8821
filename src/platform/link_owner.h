// Who owns the symbolic links a name leads through. Where others may write
// (an upload area, sticky and open to all), a link another user planted at
// a document's name would choose which of this user's files a run replaces;
// the kernel follows links in sticky directories only for their owner, and
// the run keeps to the same rule for the files it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kel {

// A symbolic link owned neither by this process's user nor by root.
struct ForeignLink {
  std::string link;       // its name, as the way from the first name reached it
  uint32_t owner = 0;     // its owner's number
  std::string ownerName;  // the owner's user name, or empty when the system has none
};

// The first link on the way from `path` to the file it names that another
// user owns, at any part of the name (a directory part too) and in the
// names the links lead to; nothing when every link on the way is this
// user's or root's, or there is none.
std::optional<ForeignLink> foreignLinkOn(const std::string& path);

// "nobody (uid 65534)", or "uid 1234" for a number the system has no name
// for.
std::string ownerText(const ForeignLink& link);
std::string userText(uint32_t uid);

// The owner of `path` (links followed) when it is neither this process's
// user nor root: one who may replace or remove what is in it.
std::optional<uint32_t> foreignOwnerOf(const std::string& path);

}  // namespace kel
