// archiverCommand with an arbitrary compression letter and working copies
// (any length, any bytes): a command only for the four letters, and then
// exactly the verb, the two copies and the blank between them.
#include <string>

#include "fuzz_input.h"
#include "packaging/archiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::fuzz::Input in(data, size);
  std::string_view letter = in.textUntil('\0');
  std::string_view compressed = in.textUntil('\0');
  std::string_view text = in.rest();

  const std::optional<std::string> got = kel::archiverCommand(letter, compressed, text);
  std::string_view verb = letter == "z"   ? "pkzip "
                          : letter == "a" ? "pkarc a "
                          : letter == "l" ? "lha a "
                          : letter == "p" ? "pak a "
                                          : "";
  KEL_FUZZ_CHECK(got.has_value() == !verb.empty());
  if (got) KEL_FUZZ_CHECK(*got == std::string(verb) + std::string(compressed) + ' ' + std::string(text));
  return 0;
}
