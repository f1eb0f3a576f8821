// LZH archives. New members get a level-2 header (header size, method,
// sizes, time, attribute, level, CRC-16, OS, then the extensions: the
// header's CRC-16 and the name) and are compressed with -lh5-, or stored
// (-lh0-) when that is not smaller; a 0 byte ends the archive. Existing
// members of levels 0, 1 and 2 are kept as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "member_archive.h"

namespace kel {

// Up to 233 name bytes, as the level-0 headers of DOS programs held; the
// name is kept whole and a longer one refused.
std::string lzhStoredName(const std::string& base);

bool parseLzh(std::string_view bytes, std::vector<MemberSpan>* members);
bool encodeLzh(const std::string& name, const MemberFile& file, std::string* out, std::string* err);

inline constexpr std::string_view kLzhEndMark{"\0", 1};

}  // namespace kel
