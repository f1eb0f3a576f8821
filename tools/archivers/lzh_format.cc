#include "lzh_format.h"

#include <cerrno>
#include <cstdint>

#include "lh5.h"
#include "platform/file_ops.h"

namespace kel {

namespace {

// The name extension's 16-bit size counts its type and the next size too;
// kept to what DOS programs took, as before.
constexpr size_t kMaxName = 233;

// The names in a level-1 or level-2 header's extension chain, starting at
// the first "next size" field; false when a size runs past `limit`.
bool extensionName(std::string_view b, size_t at, size_t limit, std::string* name) {
  std::string dir;
  bool haveName = false;
  for (;;) {
    if (at + 2 > limit) return false;
    uint32_t size = getLe16(b, at);
    if (size == 0) break;
    size_t start = at + 2;  // the extension: type, data, next size
    if (size < 3 || start + size > limit) return false;
    unsigned type = static_cast<unsigned char>(b[start]);
    std::string_view data = b.substr(start + 1, size - 3);
    if (type == 0x01) {
      *name = std::string(data);
      haveName = true;
    } else if (type == 0x02) {
      dir = std::string(data);
      for (char& c : dir) c = static_cast<unsigned char>(c) == 0xFF ? '/' : c;
      if (!dir.empty() && dir.back() != '/') dir += '/';
    }
    at = start + size - 2;
  }
  if (!haveName && dir.empty()) return true;
  *name = dir + *name;
  return true;
}

}  // namespace

std::string lzhStoredName(const std::string& base) { return base; }

bool parseLzh(std::string_view b, std::vector<MemberSpan>* members) {
  size_t pos = 0;
  while (pos < b.size()) {
    if (b[pos] == '\0') return true;
    if (b.size() - pos < 22) return false;
    unsigned level = static_cast<unsigned char>(b[pos + 20]);
    uint32_t packed = getLe32(b, pos + 7);
    MemberSpan m;
    m.begin = pos;
    size_t header;
    if (level == 0 || level == 1) {
      header = static_cast<unsigned char>(b[pos]) + size_t{2};
      size_t nameLength = static_cast<unsigned char>(b[pos + 21]);
      if (header > b.size() - pos || 22 + nameLength > header) return false;
      m.name = std::string(b.substr(pos + 22, nameLength));
      // Level 1 counts its extensions in the packed size.
      if (level == 1 && !extensionName(b, pos + header - 2, b.size(), &m.name)) return false;
    } else if (level == 2) {
      header = getLe16(b, pos);
      if (header < 26 || header > b.size() - pos) return false;
      if (!extensionName(b, pos + 24, pos + header, &m.name)) return false;
    } else {
      return false;
    }
    if (b.size() - pos - header < packed) return false;
    m.end = pos + header + packed;
    pos = m.end;
    members->push_back(std::move(m));
  }
  return true;  // ended at a member's end without the 0 byte
}

bool encodeLzh(const std::string& name, const MemberFile& file, std::string* out, std::string* err) {
  if (name.size() > kMaxName) {
    *err = systemReason(ENAMETOOLONG);
    return false;
  }
  if (file.data.size() > UINT32_MAX) {
    *err = systemReason(EFBIG);
    return false;
  }
  std::string packed = file.data.empty() ? std::string() : lh5Compress(file.data);
  bool usePacked = !file.data.empty() && packed.size() < file.data.size();
  const std::string& body = usePacked ? packed : file.data;
  // Level 2: the header starts with its own 16-bit size, so its first bytes
  // can never look like another format's magic (a level-0 header's size and
  // checksum bytes could read as gzip's 1F 8B, and extractors then misread
  // the whole archive).
  std::string h;
  putLe16(&h, 0);  // the header's size, filled in below
  h += usePacked ? "-lh5-" : "-lh0-";
  putLe32(&h, static_cast<uint32_t>(body.size()));
  putLe32(&h, static_cast<uint32_t>(file.data.size()));
  // The time as a DOS directory would keep it: even seconds.
  putLe32(&h, static_cast<uint32_t>(file.modified - file.modified % 2));
  h += '\x20';  // archive attribute
  h += '\x02';  // header level
  putLe16(&h, crc16(file.data.data(), file.data.size()));
  h += 'M';  // written for MS-DOS
  // Extensions, each announced by the size field before it: the common
  // header (the header's own CRC-16), then the file name, then the end.
  putLe16(&h, 5);
  h += '\x00';
  const size_t headerCrcAt = h.size();
  putLe16(&h, 0);
  putLe16(&h, static_cast<uint16_t>(3 + name.size()));
  h += '\x01';
  h += name;
  putLe16(&h, 0);
  // A size whose low byte is 0 would read as the archive's end mark: one
  // padding byte after the extensions, counted in the size.
  if ((h.size() & 0xFF) == 0) h += '\x00';
  h[0] = static_cast<char>(h.size() & 0xFF);
  h[1] = static_cast<char>(h.size() >> 8);
  uint16_t headerCrc = crc16(h.data(), h.size());
  h[headerCrcAt] = static_cast<char>(headerCrc & 0xFF);
  h[headerCrcAt + 1] = static_cast<char>(headerCrc >> 8);
  *out += h;
  *out += body;
  return true;
}

}  // namespace kel
