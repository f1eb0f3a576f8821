/*
 * Reads and writes the member layout of ARC archives. parseArc walks the headers and records each
 * member's byte span without unpacking it, while encodeArc appends one new member, choosing
 * between arcPack's result and the plain data. Both rely on the same field offsets, so a layout
 * change must be made in both.
 */
#include "arc_format.h"

#include <cerrno>
#include <cstdint>

#include "platform/file_ops.h"

namespace kel {

namespace {
constexpr unsigned char kMark = 0x1A;
constexpr unsigned char kRepeat = 0x90;
constexpr size_t kNameField = 13;
}  // namespace

std::string arcStoredName(const std::string& base) {
  if (base.size() < kNameField) return base;
  size_t dot = base.find_last_of('.');
  // A leading or trailing dot does not count as starting an extension.
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return base.substr(0, kNameField - 1);
  // "longfilename.text" becomes "longfile.tex".
  return base.substr(0, dot < 8 ? dot : 8) + "." + base.substr(dot + 1, 3);
}

bool parseArc(std::string_view bytes, std::vector<MemberSpan>* members) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<unsigned char>(bytes[pos]) != kMark || pos + 1 >= bytes.size()) return false;
    unsigned method = static_cast<unsigned char>(bytes[pos + 1]);
    if (method == 0) return true;
    size_t header = method == 1 ? 25 : 29;  // method 1 has no original size
    if (bytes.size() - pos < header) return false;
    uint32_t packed = getLe32(bytes, pos + 15);
    // Subtracting from the bytes left, which the check above keeps at header or more, cannot wrap,
    // whatever size the header claims. On false, members found earlier stay in the list.
    if (bytes.size() - pos - header < packed) return false;
    std::string_view field = bytes.substr(pos + 2, kNameField);
    MemberSpan m;
    m.name = std::string(field.substr(0, field.find('\0')));
    m.begin = pos;
    m.end = pos + header + packed;
    members->push_back(std::move(m));
    pos = members->back().end;
  }
  return true;  // ended at a member's end without the mark
}

std::string arcPack(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  size_t i = 0;
  while (i < data.size()) {
    char c = data[i];
    if (static_cast<unsigned char>(c) == kRepeat) {
      // A repeat count always repeats the last ordinary byte, so each 0x90
      // goes out on its own.
      out += static_cast<char>(kRepeat);
      // A count of 0 marks a literal 0x90.
      out += '\0';
      ++i;
      continue;
    }
    size_t run = 1;
    while (run < 255 && i + run < data.size() && data[i + run] == c) ++run;
    // The count includes the byte itself: "aaaaa" becomes 'a', 0x90, 5. Coding takes three bytes,
    // so shorter runs go out as they are.
    if (run >= 3) {
      out += c;
      out += static_cast<char>(kRepeat);
      out += static_cast<char>(run);
    } else {
      out.append(run, c);
    }
    i += run;
  }
  return out;
}

bool encodeArc(const std::string& name, const MemberFile& file, std::string* out, std::string* err) {
  if (file.data.size() > UINT32_MAX) {
    *err = systemReason(EFBIG);
    return false;
  }
  std::string packed = arcPack(file.data);
  bool usePacked = packed.size() < file.data.size();
  const std::string& body = usePacked ? packed : file.data;
  DosStamp stamp = dosStampOf(file.modified);

  *out += static_cast<char>(kMark);
  *out += static_cast<char>(usePacked ? 3 : 2);
  std::string field = name.substr(0, kNameField - 1);
  field.resize(kNameField, '\0');
  *out += field;
  putLe32(out, static_cast<uint32_t>(body.size()));
  putLe16(out, stamp.date);
  putLe16(out, stamp.time);
  // The CRC covers the unpacked data, whichever method is used.
  putLe16(out, crc16(file.data.data(), file.data.size()));
  putLe32(out, static_cast<uint32_t>(file.data.size()));
  *out += body;
  return true;
}

}  // namespace kel
