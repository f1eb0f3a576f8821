// The archivers whose archives are a plain run of members (ARC, PAK, LZH):
// the member is rebuilt from the file, the others are copied byte for byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "archive_support.h"

namespace kel {

// One member of an existing archive: its stored name and its bytes, header
// included, as [begin, end) of the archive.
struct MemberSpan {
  std::string name;
  size_t begin = 0;
  size_t end = 0;
};

struct MemberFormat {
  const char* program;   // for messages
  const char* upperExt;  // "ARC"
  // The name the format stores for a file's base name.
  std::string (*storedName)(const std::string& base);
  // The members up to the archive's end mark; false when the bytes are not
  // such an archive.
  bool (*parse)(std::string_view bytes, std::vector<MemberSpan>* members);
  // One member, header and data, appended to *out.
  bool (*encode)(const std::string& name, const MemberFile& file, std::string* out,
                 std::string* err);
  std::string_view endMark;
};

// The whole program: "<program> a ARCHIVE FILE". Returns the exit status.
int runMemberArchiver(const MemberFormat& format, int argc, char** argv);

}  // namespace kel
