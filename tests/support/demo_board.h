// What a run on the demo board (examples/demo) tells: its Category File
// cuts one description at a comma, as the documents always had it.
#pragma once

namespace kel::testing {

// The warning's text, as a RunReport holds it.
inline constexpr const char* kDemoCommaCut =
    "1 Category File description cut at a comma: it is line 3 of \"CATS.DAT\", listed as "
    "\"arcade and adventure\"";
// Standard error of a run on the demo board that warns of nothing else.
inline constexpr const char* kDemoWarnings =
    "kel_lst: warning: 1 Category File description cut at a comma: it is line 3 of \"CATS.DAT\", "
    "listed as \"arcade and adventure\"\n";

}  // namespace kel::testing
