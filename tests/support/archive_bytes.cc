/*
 * Builds ARC, LZH and ZIP archives in memory, with members stored uncompressed. le() appends the
 * numbers of the headers, the CRC functions supply the checksums (CRC-32 comes from zlib), and
 * storedArchive picks the builder by letter and adds the end mark where the builder does not.
 * Sizes and offsets are taken from the strings as they grow, so the order of the appends is part
 * of the format.
 */
#include "support/archive_bytes.h"

#include <zlib.h>

namespace kel::testing {

namespace {

// Appends the low `bytes` bytes of v, lowest first: 0x1234 in two bytes is 34 12. Higher bytes are
// dropped; `bytes` may be 8 at most, the width of v.
void le(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

uint16_t crc16Of(const std::string& data) {
  unsigned crc = 0;
  for (const char c : data) {
    // Without the cast, a byte from 0x80 up could be sign-extended and spoil the upper bits of the
    // CRC.
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return static_cast<uint16_t>(crc);
}

uint32_t crc32Of(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                     static_cast<uInt>(data.size())));
}

std::string arcMember(const std::string& name, const std::string& data, int method) {
  std::string m = "\x1A";
  m += static_cast<char>(method);
  std::string field = name;
  // The name field is always 13 bytes: "CATS.DAT" gets five NULs, and a longer name is cut.
  field.resize(13, '\0');
  m += field;
  le(&m, data.size(), 4);
  le(&m, 0, 4);  // date, time
  le(&m, crc16Of(data), 2);
  if (method != 1) le(&m, data.size(), 4);
  return m + data;
}

std::string lzhMember(const std::string& name, const std::string& data, int level, uint64_t original) {
  // The default, all bits set, stands for "use the real size". Another value makes the header tell
  // a size that differs from the data.
  if (original == ~uint64_t{0}) original = data.size();
  std::string ext;
  if (level == 1) {
    // The size counts its own two bytes, the type byte and the name: 3 + 5 = 8 for "A.TXT". The
    // zero size after it ends the chain, so ext is 10 bytes, of which 8 count as packed.
    le(&ext, 3 + name.size(), 2);
    ext += '\x01';
    ext += name;
    le(&ext, 0, 2);
  }
  std::string h(2, '\0');  // the header's size (and checksum), filled in below
  h += "-lh0-";
  // Level 1's packed size counts its extensions but the first size field,
  // which closes the header.
  le(&h, data.size() + (ext.empty() ? 0 : ext.size() - 2), 4);
  le(&h, original, 4);
  le(&h, 0, 4);  // time
  h += '\x20';
  h += static_cast<char>(level);
  if (level == 2) {
    le(&h, crc16Of(data), 2);
    h += 'M';
    le(&h, 3 + name.size(), 2);
    h += '\x01';
    h += name;
    le(&h, 0, 2);
    // At level 2 both bytes hold the size of the whole header, low byte first, so they are set
    // after the closing zero size is in.
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    return h + data;
  }
  h += static_cast<char>(level == 1 ? 0 : name.size());
  if (level == 0) h += name;
  le(&h, crc16Of(data), 2);
  if (level == 1) {
    h += 'M';
    // The first size field belongs to the header proper; the rest of ext follows the header.
    h += ext.substr(0, 2);
    ext = ext.substr(2);
  }
  // At levels 0 and 1 the size leaves out the first two bytes. At level 0 an 8-character name
  // gives 30.
  h[0] = static_cast<char>(h.size() - 2);
  return h + ext + data;
}

std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, cd;
  for (const auto& [name, data] : members) {
    // Taken before the local header is written, as the directory entry has to point at its start.
    const size_t offset = out.size();
    le(&out, 0x04034b50, 4);
    le(&out, 10, 2);  // version needed
    le(&out, 0, 8);   // flags, method 0, time, date
    le(&out, crc32Of(data), 4);
    le(&out, data.size(), 4);
    le(&out, data.size(), 4);
    le(&out, name.size(), 2);
    le(&out, 0, 2);
    out += name + data;
    le(&cd, 0x02014b50, 4);
    le(&cd, 10, 2);
    le(&cd, 10, 2);
    le(&cd, 0, 8);
    le(&cd, crc32Of(data), 4);
    le(&cd, data.size(), 4);
    le(&cd, data.size(), 4);
    le(&cd, name.size(), 2);
    le(&cd, 0, 8);  // extra, comment, disk, internal attributes
    le(&cd, 0, 4);  // external attributes
    le(&cd, offset, 4);
    cd += name;
  }
  // Noted before the directory is appended, for the end record. With no members the result is that
  // 22-byte record alone.
  const size_t cdOffset = out.size();
  out += cd;
  le(&out, 0x06054b50, 4);
  le(&out, 0, 4);
  le(&out, members.size(), 2);
  le(&out, members.size(), 2);
  le(&out, cd.size(), 4);
  le(&out, cdOffset, 4);
  le(&out, 0, 2);
  return out;
}

std::string storedArchive(char letter, const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out;
  switch (letter) {
    case 'z': return zipArchive(members);
    case 'l':
      for (const auto& [name, data] : members) out += lzhMember(name, data, 2);
      // A zero byte where the next header would start ends the LZH archive.
      return out + std::string(1, '\0');
    // Both 'a' and 'p' come here, as does any other letter.
    default:
      for (const auto& [name, data] : members) out += arcMember(name, data);
      return out + kArcEnd;
  }
}

}  // namespace kel::testing
