// The -lh5- method of LZH archives: LZ77 over an 8 KB window, the literals,
// lengths and distances coded with Huffman tables sent with every block.
#pragma once

#include <string>
#include <string_view>

namespace kel {

std::string lh5Compress(std::string_view data);

}  // namespace kel
