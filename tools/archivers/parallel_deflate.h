// Raw deflate (no zlib header) of a whole file, cut into pieces compressed
// side by side. Each piece starts primed with the 32 KiB before it and ends
// on a byte boundary (a sync flush), so the pieces join into one stream that
// any inflater reads, at nearly the size of a stream made in one go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

struct DeflatedData {
  std::string bytes;  // the raw deflate stream
  uint32_t crc = 0;   // CRC-32 of the input
};

// `pieceSize` 0 takes the default; `threads` 0 takes the machine's cores.
// Throws std::bad_alloc when memory runs out, in any of the threads.
bool deflateInPieces(std::string_view data, int level, DeflatedData* out, std::string* err,
                     size_t pieceSize = 0, unsigned threads = 0);

}  // namespace kel
