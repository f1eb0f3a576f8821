// Small archives built byte by byte, as the archivers lay them out: each
// member stored as it is, with the CRC of its bytes (ZIP: CRC-32; ARC and
// LZH: CRC-16), worked out here bit by bit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel::testing {

// An ARC (and PAK) member: method 2 (stored) with its original size, or
// method 1, whose shorter header has none.
std::string arcMember(const std::string& name, const std::string& data, int method = 2);
inline const std::string kArcEnd("\x1A\0", 2);

// An LZH member stored (-lh0-) with a level 0, 1 or 2 header; level 1
// carries its name in an extension counted in the packed size, level 2 in
// the header. `original`: the size told, when it is not the data's.
std::string lzhMember(const std::string& name, const std::string& data, int level,
                      uint64_t original = ~uint64_t{0});

// A ZIP of stored members.
std::string zipArchive(const std::vector<std::pair<std::string, std::string>>& members);

// The CRC-16 of ARC and LZH, and ZIP's CRC-32, of `data`.
uint16_t crc16Of(const std::string& data);
uint32_t crc32Of(const std::string& data);

// The archive the compression letter's archiver would write of these
// members ('z', 'a', 'l', 'p'), as a whole file.
std::string storedArchive(char letter, const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace kel::testing
