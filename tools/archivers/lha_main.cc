// "lha a ARCHIVE FILE": adds FILE to ARCHIVE.LZH, replacing a member of its name.
#include "lzh_format.h"

int main(int argc, char** argv) {
  static const kel::MemberFormat format{"lha", "LZH", kel::lzhStoredName, kel::parseLzh,
                                        kel::encodeLzh, kel::kLzhEndMark};
  return kel::runMemberArchiver(format, argc, argv);
}
