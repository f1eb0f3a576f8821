// The real terminal: shows the screen model and reads the keyboard, through
// ncursesw. Only a run whose standard input and output are both terminals
// gets one; any other run has no screen output at all.
#pragma once

#include <memory>
#include <string>

#include "screen/display.h"
#include "screen/keyboard.h"

namespace kel::screen {

// The model is drawn in the top-left 80 x 25 of the terminal (clipped on a
// smaller one) on the alternate screen. refresh(false) draws at most about
// 30 times a second and looks at the clock only every few calls, so a status
// update costs no system call; refresh(true) draws now. readKey() first
// shows the last model refreshed, so the screen is exact while it waits.
//
// restore() (also run by the destructor and at exit()) leaves the alternate
// screen, resets colours and cursor and gives back the terminal modes the
// user had. On SIGINT, SIGTERM or SIGHUP the run is expected to end in order
// and call restore(); a blocked readKey() then returns Key::Closed.
class Terminal : public Display, public Keyboard {};

// Null when standard input or output is not a terminal (*err empty then),
// or when the terminal cannot be used (TERM unset or unknown), with the
// reason in *err.
std::unique_ptr<Terminal> openTerminal(std::string* err);

}  // namespace kel::screen
