// The text of messages for standard error. Names in messages come from the
// settings and from the board's database, which uploaders type into: no
// byte of theirs may reach the terminal as a control.
#pragma once

#include <string>
#include <string_view>

namespace kel {

// How the reader's terminal takes the bytes from 0x80 on, as the locale
// says. kUtf8: as UTF-8, where a bare 0x80-0x9F is a C1 control but one
// inside a printable character's sequence is not. kEightBit (any other
// character set): byte by byte, where 0x80-0x9F are C1 controls (0x9B is
// CSI on the Linux console and on xterm) wherever they stand.
enum class MessageCharset { kEightBit, kUtf8 };

// Set once, before the first message (the program takes it from the
// locale); kEightBit until then.
void setMessageCharset(MessageCharset charset);

// `text` with every control byte shown as \xHH: bytes below 0x20, 0x7F, and
// 0x80-0x9F (C1 controls on many terminals). With kUtf8, a UTF-8 sequence of
// a printable character is kept whole; one of a C1 control (0xC2 0x80-0x9F)
// is shown byte by byte. With kEightBit, a sequence holding a byte
// 0x80-0x9F is shown byte by byte whole, the others are kept. With either,
// so is a character that hides, reorders or breaks the text around it
// (zero-width characters, bidirectional overrides, the line separator):
// a message is one line, read in the order it is written. Text without
// such bytes comes back as it was, so escaping twice changes nothing.
std::string escapeControls(std::string_view text);

// A file name for a message: escaped and in double quotes, so that a
// leading blank or a trailing tab can be seen. A double quote in the name
// is shown as \x22: a name from the database cannot seem to end early and
// put words of its own after it.
std::string quoteName(std::string_view name);

// The line the program writes for a message: "kel_lst: " + the escaped text
// + "\n". `kind` is "" for an error, "warning: " for a warning.
std::string messageLine(std::string_view kind, std::string_view text);

}  // namespace kel
