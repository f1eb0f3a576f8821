// Running out of memory, in kel_lst and in the helper programs it starts.
#pragma once

namespace kel {

// No core file for this process. A program that runs out of memory says so
// in one line and exits; should the runtime still end one abnormally, its
// core file would land in the board's directory, where every helper works.
void forbidCoreFiles();

}  // namespace kel
