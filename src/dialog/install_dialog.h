// The set-up questions asked when the configuration file is missing.
#pragma once

#include <string>

#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/journal.h"
#include "screen/operator.h"

namespace kel {

constexpr int kInstallQuestions = 9;

// Asks the nine questions in the install window `installWindow`, one after
// another in its input field, until each is answered (the ninth may stay
// empty; the Category File and the KEL file must exist, their names
// resolved by `names` as the run resolves them), then writes the
// answers to `configPath`, each followed by CR LF, and opens that file in
// `config` for reading. The file is written under a temporary name and
// renamed, so it exists only complete; the temporary is announced in
// `journal` when one is given. The install window stays selected.
// False with *err when the input ends before the last answer (nothing is
// written) or the file cannot be written or opened again (the system's
// reason).
bool runInstallDialog(const screen::Operator& op, int installWindow, const std::string& configPath,
                      DosReader& config, std::string* err,
                      const NameResolver& names = NameResolver(), Journal* journal = nullptr);

}  // namespace kel
