// "pkzip ARCHIVE FILE": adds FILE, deflated, to ARCHIVE.ZIP, replacing a
// member of its name. libzip writes the new archive to a temporary beside
// the old one and renames it into place.
#include <zip.h>

#include <cstdio>
#include <string>

#include "archive_support.h"

namespace {

std::string zipReason(zip_error_t* e) { return zip_error_strerror(e); }

}  // namespace

int main(int argc, char** argv) {
  using namespace kel;
  const char* program = "pkzip";
  std::vector<std::string> words = archiverWords(argc, argv);
  if (words.size() != 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE FILE\n", program);
    return 2;
  }
  const std::string archive = archiveFileName(words[0], "ZIP");
  const std::string& file = words[1];
  std::string err;
  MemberFile member;
  if (!readMemberFile(file, &member, &err)) return reportFailure(program, file, err);

  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, &code);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    err = zipReason(&e);
    zip_error_fini(&e);
    return reportFailure(program, archive, err);
  }
  zip_source_t* src = zip_source_buffer(za, member.data.data(), member.data.size(), 0);
  zip_int64_t index = src ? zip_file_add(za, baseName(file).c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
  if (index < 0) {
    if (src) zip_source_free(src);
    err = zipReason(zip_get_error(za));
    zip_discard(za);
    return reportFailure(program, archive, err);
  }
  zip_uint64_t i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) != 0 ||
      zip_file_set_mtime(za, i, member.modified, 0) != 0 || zip_close(za) != 0) {
    err = zipReason(zip_get_error(za));
    zip_discard(za);
    return reportFailure(program, archive, err);
  }
  return 0;
}
