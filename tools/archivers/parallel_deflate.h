// Raw deflate (no zlib header) of a file read to its end, cut into pieces
// compressed side by side and handed on in order as they are done. Each
// piece starts primed with the 32 KiB before it and ends on a byte boundary
// (a sync flush), so the pieces join into one stream that any inflater
// reads, at nearly the size of a stream made in one go; an empty final
// block ends it. A few pieces per thread are in memory at most, whatever
// the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kel {

struct DeflatedStream {
  uint64_t in = 0;          // bytes read
  uint64_t out = 0;         // bytes of the raw deflate stream
  uint32_t crc = 0;         // CRC-32 of what was read
  bool readFailed = false;  // the failure was reading (else writing or compressing)
};

// Takes the next bytes of the stream; false with the reason in *err.
using DeflateSink = std::function<bool(const char* data, size_t size, std::string* err)>;

// Deflates everything `in` gives until its end into `sink`. `pieceSize` 0
// takes the default; `threads` 0 takes the processors the process may use.
// Throws std::bad_alloc when memory runs out, in any of the threads.
bool deflateStream(int in, int level, const DeflateSink& sink, DeflatedStream* out,
                   std::string* err, size_t pieceSize = 0, unsigned threads = 0);

}  // namespace kel
