/*
 * Rebuilds a whole archive in memory to add or replace one member, with the format's own steps
 * reached through the function pointers in MemberFormat. The old bytes are parsed into spans,
 * spans of other names are copied unchanged, and the new member is encoded among them or after
 * them. The archive on disk is replaced last, so an earlier failure returns before that step.
 */
#include "member_archive.h"

#include <cstdio>
#include <new>

#include "platform/dos_names.h"
#include "platform/out_of_memory.h"

namespace kel {

namespace {

int addMember(const MemberFormat& format, int argc, char** argv) {
  std::vector<std::string> words = archiverWords(argc, argv);
  if (words.size() != 3 || (words[0] != "a" && words[0] != "A")) {
    std::fprintf(stderr, "usage: %s a ARCHIVE FILE\n", format.program);
    return 2;
  }
  std::string archive = withExtension(words[1], format.upperExt);
  std::string file = words[2];
  std::string err;
  if (!findFile(archive, &archive, &err)) return reportFailure(format.program, archive, err);
  if (!findFile(file, &file, &err)) return reportFailure(format.program, file, err);

  MemberFile member;
  if (!readMemberFile(file, &member, &err)) return reportFailure(format.program, file, err);
  // Uses the word as typed, because findFile may have changed file.
  std::string name = format.storedName(baseName(words[2]));

  std::string old;
  bool exists = false;
  std::vector<MemberSpan> members;
  if (!readExistingArchive(archive, &old, &exists, &err)) {
    return reportFailure(format.program, archive, err);
  }
  // A new archive skips parsing, so members stays empty and the new member is appended below.
  if (exists && !format.parse(old, &members)) {
    return reportFailure(format.program, archive, std::string("not a valid ") + format.upperExt + " archive");
  }

  // The member takes the place, and keeps the name, of the first of the
  // same name in any letter case; any further ones go. Else it comes last.
  std::string out;
  out.reserve(old.size() + member.data.size() + 256);
  bool placed = false;
  for (const MemberSpan& m : members) {
    // With members README, X, readme and a new readme, the result is README with the new data,
    // then X.
    if (!sameMemberName(m.name, name)) {
      out.append(old, m.begin, m.end - m.begin);
    } else if (!placed) {
      if (!format.encode(m.name, member, &out, &err)) {
        return reportFailure(format.program, file, err);
      }
      placed = true;
    }
  }
  if (!placed && !format.encode(name, member, &out, &err)) {
    return reportFailure(format.program, file, err);
  }
  // The copied spans stop before the old end mark, so one is added here.
  out += format.endMark;
  if (!replaceArchive(archive, out, &err)) return reportFailure(format.program, archive, err);
  return 0;
}

}  // namespace

int runMemberArchiver(const MemberFormat& format, int argc, char** argv) {
  forbidCoreFiles();
  try {
    return addMember(format, argc, argv);
  } catch (const std::bad_alloc&) {
    return reportOutOfMemory(format.program, format.upperExt, argc, argv);
  }
}

}  // namespace kel
