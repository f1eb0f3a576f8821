// "pkarc a ARCHIVE FILE": adds FILE to ARCHIVE.ARC, replacing a member of its name.
#include "arc_format.h"

int main(int argc, char** argv) {
  static const kel::MemberFormat format{"pkarc", "ARC", kel::arcStoredName, kel::parseArc,
                                        kel::encodeArc, kel::kArcEndMark};
  return kel::runMemberArchiver(format, argc, argv);
}
