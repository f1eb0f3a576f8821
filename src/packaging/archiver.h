// The archiver command that compresses the Directory Text File.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel {

// The command for the compression letter ("z" PKZIP, "a" PKARC, "l" LHA,
// "p" PAK, compared exactly): the verb, the compressed-file working copy, one
// blank, the Directory Text File working copy. The working copies keep their
// trailing blank, so the names are two blanks apart and the command ends in a
// blank. Nothing for any other letter.
std::optional<std::string> archiverCommand(std::string_view letter,
                                           std::string_view compressedFileCopy,
                                           std::string_view directoryTextCopy);

// The archive the archiver for `letter` makes of the compressed-file path:
// the path with ".ZIP", ".ARC", ".LZH" or ".PAK" added (in lower case when
// the name, not its directory, holds a lower-case letter). Nothing for a
// letter that selects no archiver.
std::optional<std::string> archiveFileFor(std::string_view letter,
                                          const std::string& compressedFilePath);

// The two names the archiver command carries, each followed by a blank as the
// working copies are: the working copies themselves when both name plain
// files of the current directory (letters, digits, "._-"), which is the
// command text DOS boards know; otherwise the resolved host paths, quoted
// for the shell where needed, so that no name can act as shell syntax.
struct ArchiverNames {
  std::string compressedFileCopy;
  std::string directoryTextCopy;
};
ArchiverNames archiverNames(std::string_view compressedFileCopy,
                            std::string_view directoryTextCopy,
                            const std::string& compressedFilePath,
                            const std::string& directoryTextPath);

}  // namespace kel
