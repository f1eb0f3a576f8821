/*
 * Sets both core size limits to zero, which started programs inherit.
 */
#include <sys/resource.h>

#include "platform/out_of_memory.h"

namespace kel {

void forbidCoreFiles() {
  struct rlimit none {};
  setrlimit(RLIMIT_CORE, &none);
}

}  // namespace kel
