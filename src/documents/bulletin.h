// The bulletin: a two-line heading, one line per category with its
// directory name, description and counts, and a totals line.
#pragma once

#include <string>
#include <string_view>

#include "documents/count_format.h"
#include "platform/dos_text.h"

namespace kel {

// A directory name is cut to this many columns on its line.
inline constexpr size_t kBulletinDirNameWidth = 10;

// Each returns false with "cannot write: "NAME": reason" in *err once a
// write to `out`, the bulletin `name`, has failed.

// The BBS name's working copy (with its trailing blank), "  Master List of
// Files"; three blanks and the update stamp; an empty line.
bool writeBulletinHeader(DosWriter& out, const std::string& name, std::string_view bbsName,
                         std::string_view updateStamp, std::string* err);

// "   dirName    - description  files  bytes". A count text wider than its
// 13 columns widens its field rather than lose digits.
bool writeBulletinLine(DosWriter& out, const std::string& name, std::string_view dirName,
                       std::string_view description, std::string_view filesText,
                       std::string_view bytesText, std::string* err);

// The line "Total Files/Bytes in this BBS" with the BBS tally's counts.
bool writeBulletinTotals(DosWriter& out, const std::string& name, const Tally& bbsTally,
                         std::string* err);

}  // namespace kel
