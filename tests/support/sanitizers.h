// Whether this test binary runs under AddressSanitizer, whose shadow memory
// alone passes any memory limit.
#pragma once

namespace kel::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace kel::testing
