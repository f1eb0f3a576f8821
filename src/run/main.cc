// kel_lst: writes the board's master list of files and its bulletin.
#include <cstdio>

#include "kel_version.h"

int main() {
  std::printf("kel_lst %s: the run is not built yet\n", KEL_VERSION);
  return 0;
}
