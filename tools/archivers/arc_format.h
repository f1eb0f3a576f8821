// ARC archives, which PAK writes too.
//
// A member is a 29-byte header (0x1A, method, 13-byte name, packed size,
// DOS date, DOS time, CRC-16, original size) and its data; 0x1A 0x00 ends
// the archive. The member is written packed (method 3: runs of a byte as
// byte, 0x90, count) when that is smaller, else stored (method 2).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "member_archive.h"

namespace kel {

// The name field holds 12 characters. A longer name is cut as DOS cuts
// one: eight characters of the part before the last dot, the dot and three
// of the part after it; a name without such a dot keeps its first twelve.
std::string arcStoredName(const std::string& base);

bool parseArc(std::string_view bytes, std::vector<MemberSpan>* members);
bool encodeArc(const std::string& name, const MemberFile& file, std::string* out, std::string* err);

// Method 3's run-length coding.
std::string arcPack(std::string_view data);

inline constexpr std::string_view kArcEndMark{"\x1A\x00", 2};

}  // namespace kel
