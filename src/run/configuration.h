// kel_lst.cfg: found in the board's directory, asked for with the set-up
// questions when it is missing, then loaded and checked.
#pragma once

#include <string>

#include "console/status_screen.h"
#include "platform/dos_names.h"
#include "platform/journal.h"
#include "run/board_files.h"
#include "screen/keyboard.h"
#include "settings/settings.h"
#include "text/warnings.h"

namespace kel {

// Who could answer the set-up questions: the operator at the status
// screen's install window, when there is a keyboard.
struct SetUp {
  StatusScreen& status;
  screen::Keyboard* keyboard;          // null: no terminal, nobody to ask
  const std::string& terminalProblem;  // why the terminal cannot be used, or empty
  bool checking = false;               // --check, which asks nothing
  Journal* journal = nullptr;          // where the answers' temporary is announced
};

// Finds kel_lst.cfg (into files->config), asks the set-up questions when it
// is missing, then loads it into *settings and checks that it can run. Its
// warnings (and the terminal's problem) are added to *warnings; false with
// the whole message in *err.
bool loadConfiguration(const SetUp& setUp, const NameResolver& names, BoardFiles* files,
                       Settings* settings, Warnings* warnings, std::string* err);

}  // namespace kel
