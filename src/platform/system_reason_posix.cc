// Apart from the other file operations: the statically linked sorters need
// only this, and must not pull in what looks up user names.
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/file_ops.h"

namespace kel {

std::string systemReason(int code) {
  char buf[256];
  // The GNU strerror_r returns its text; the XSI one fills buf.
  auto result = strerror_r(code, buf, sizeof buf);
  if constexpr (std::is_same_v<decltype(result), char*>) {
    return result;
  } else {
    return result == 0 ? buf : "error " + std::to_string(code);
  }
}

}  // namespace kel
