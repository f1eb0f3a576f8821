// The text of messages for standard error. Names in messages come from the
// settings and from the board's database, which uploaders type into: no
// byte of theirs may reach the terminal as a control.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// `text` with every control byte shown as \xHH: bytes below 0x20, 0x7F, and
// 0x80-0x9F (C1 controls on many terminals). A UTF-8 sequence of a printable
// character is kept whole; one of a C1 control (0xC2 0x80-0x9F) is shown
// byte by byte. Text without such bytes comes back as it was, so escaping
// twice changes nothing.
std::string escapeControls(std::string_view text);

// A file name for a message: escaped and in double quotes, so that a
// leading blank or a trailing tab can be seen.
std::string quoteName(std::string_view name);

// The line the program writes for a message: "kel_lst: " + the escaped text
// + "\n". `kind` is "" for an error, "warning: " for a warning.
std::string messageLine(std::string_view kind, std::string_view text);

}  // namespace kel
