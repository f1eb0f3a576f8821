// "pkzip ARCHIVE FILE": adds FILE, deflated, to ARCHIVE.ZIP, replacing a
// member of its name. The member is deflated here, in pieces side by side
// on every core; libzip takes the finished stream as it stands and builds
// the new archive in memory, which is then written to a temporary of this
// program's own kind beside the old one and renamed into place. (libzip's
// own temporary has a random name that no later run would know to remove
// after a SIGKILL.)
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "archive_support.h"
#include "parallel_deflate.h"
#include "platform/dos_names.h"
#include "platform/file_ops.h"
#include "platform/out_of_memory.h"

namespace {

std::string zipReason(zip_error_t* e) { return zip_error_strerror(e); }

// zlib's default level: level 9 took four times as long for 2 % less.
constexpr int kLevel = 6;

// The already deflated member, handed to libzip with its sizes, CRC and
// method, so that libzip copies it instead of compressing it again.
struct DeflatedMember {
  const kel::DeflatedData* deflated;
  size_t size;
  time_t modified;
  size_t pos = 0;
};

zip_int64_t deflatedSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* m = static_cast<DeflatedMember*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      m->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      size_t n = std::min<size_t>(len, m->deflated->bytes.size() - m->pos);
      std::memcpy(data, m->deflated->bytes.data() + m->pos, n);
      m->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                  ZIP_STAT_MTIME;
      st->size = m->size;
      st->comp_size = m->deflated->bytes.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = m->deflated->crc;
      st->mtime = m->modified;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return 2 * sizeof(int);  // no error of its own to report
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// The bytes a buffer source holds once its archive is closed.
bool bufferBytes(zip_source_t* buffer, std::string* bytes, std::string* err) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      zip_source_open(buffer) != 0) {
    *err = zipReason(zip_source_error(buffer));
    return false;
  }
  bytes->resize(st.size);
  zip_int64_t n = zip_source_read(buffer, bytes->data(), st.size);
  zip_source_close(buffer);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    *err = n < 0 ? zipReason(zip_source_error(buffer)) : "the archive ended early";
    return false;
  }
  return true;
}

int addMember(int argc, char** argv) {
  using namespace kel;
  const char* program = "pkzip";
  // Deferred from the start, before the compressing threads are made, so
  // that none of them takes a signal while the archive's temporary exists.
  TerminationDeferred deferred;
  std::vector<std::string> words = archiverWords(argc, argv);
  if (words.size() != 2) {
    std::fprintf(stderr, "usage: %s ARCHIVE FILE\n", program);
    return 2;
  }
  std::string archive = withExtension(words[0], "ZIP");
  std::string file = words[1];
  std::string err;
  if (!findFile(archive, &archive, &err)) return reportFailure(program, archive, err);
  if (!findFile(file, &file, &err)) return reportFailure(program, file, err);
  MemberFile member;
  if (!readMemberFile(file, &member, &err)) return reportFailure(program, file, err);
  DeflatedData deflated;
  if (!deflateInPieces(member.data, kLevel, &deflated, &err)) return reportFailure(program, file, err);
  DeflatedMember source{&deflated, member.data.size(), member.modified};
  // The old and the new archive are held in memory below: the member's
  // text goes first, so that the peak stays the deflating one.
  std::string().swap(member.data);

  std::string last;
  bool exists = false;
  if (!readExistingArchive(archive, &last, &exists, &err)) return reportFailure(program, archive, err);
  zip_error_t e;
  zip_error_init(&e);
  // Handed over in memory of libzip's own: when it reuses the old archive's
  // bytes in the new one it frees them, whoever they belong to.
  void* old = nullptr;
  if (!last.empty()) {
    old = std::malloc(last.size());
    if (!old) return reportFailure(program, archive, systemReason(ENOMEM));
    std::memcpy(old, last.data(), last.size());
  }
  zip_source_t* buffer = zip_source_buffer_create(old, last.size(), 1, &e);
  if (!buffer) std::free(old);
  std::string().swap(last);
  zip_t* za = nullptr;
  if (buffer) za = zip_open_from_source(buffer, ZIP_CREATE, &e);
  if (!za) {
    // A source the archive did not take is still ours alone.
    err = zipReason(&e);
    zip_error_fini(&e);
    if (buffer) zip_source_free(buffer);
    return reportFailure(program, archive, err);
  }
  zip_source_keep(buffer);  // its bytes are the new archive once closed
  zip_error_fini(&e);
  // The member takes the place, and keeps the name, of the first of the
  // same name in any letter case; any further ones go.
  const std::string name = baseName(words[1]);
  zip_int64_t index = -1;
  bool deleted = true;
  for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i) {
    const char* stored = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!stored || !sameMemberName(stored, name)) continue;
    if (index < 0) {
      index = i;
    } else {
      deleted = deleted && zip_delete(za, static_cast<zip_uint64_t>(i)) == 0;
    }
  }
  zip_source_t* src = deleted ? zip_source_function(za, deflatedSource, &source) : nullptr;
  if (src && index >= 0) {
    if (zip_file_replace(za, static_cast<zip_uint64_t>(index), src, 0) != 0) index = -1;
  } else if (src) {
    index = zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  }
  if (index < 0) {
    if (src) zip_source_free(src);
    err = zipReason(zip_get_error(za));
    zip_discard(za);
    zip_source_free(buffer);
    return reportFailure(program, archive, err);
  }
  zip_uint64_t i = static_cast<zip_uint64_t>(index);
  if (zip_file_set_mtime(za, i, member.modified, 0) != 0 || zip_close(za) != 0) {
    err = zipReason(zip_get_error(za));
    zip_discard(za);
    zip_source_free(buffer);
    return reportFailure(program, archive, err);
  }
  std::string().swap(deflated.bytes);
  std::string bytes;
  bool built = bufferBytes(buffer, &bytes, &err);
  zip_source_free(buffer);
  if (!built || !replaceArchive(archive, bytes, &err)) return reportFailure(program, archive, err);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kel::forbidCoreFiles();
  try {
    return addMember(argc, argv);
  } catch (const std::bad_alloc&) {
    return kel::reportOutOfMemory("pkzip", "ZIP", argc, argv);
  }
}
