#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "packaging/archiver.h"
#include "platform/dos_text.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

// The settings of a kel_lst.cfg whose first six lines are these (the sixth,
// the compression line, left out when null).
Settings settingsWithCompression(const char* compressionLine) {
  testing::TempDir dir("archiver");
  std::string path = dir.file("kel_lst.cfg");
  {
    std::ofstream out(path, std::ios::binary);
    out << "Board\r\nCATS.DAT\r\nKEL.DAT\r\nC:\\BBS\\MLIST.TXT\r\nC:\\BBS\\MLIST\r\n";
    if (compressionLine) out << compressionLine << "\r\n";
  }
  DosReader in;
  std::string err;
  EXPECT_TRUE(in.open(path, &err)) << err;
  Settings s;
  EXPECT_TRUE(loadSettings(in, s, &err)) << err;
  return s;
}

TEST(ArchiverCommand, ChosenByTheFirstCharacterOfTheCompressionLine) {
  struct Case {
    const char* compressionLine;  // null: the line is missing
    const char* command;          // null: no archiver
  };
  const Case cases[] = {
      {"z", "pkzip C:\\BBS\\MLIST  C:\\BBS\\MLIST.TXT "},
      {"a", "pkarc a C:\\BBS\\MLIST  C:\\BBS\\MLIST.TXT "},
      {"l", "lha a C:\\BBS\\MLIST  C:\\BBS\\MLIST.TXT "},
      {"p", "pak a C:\\BBS\\MLIST  C:\\BBS\\MLIST.TXT "},
      {"zip", "pkzip C:\\BBS\\MLIST  C:\\BBS\\MLIST.TXT "},
      {"Z", nullptr},
      {" ", nullptr},
      {"", nullptr},       // an empty answer: the letter is the line end
      {nullptr, nullptr},  // no sixth line: the letter is empty
      {"x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compressionLine ? std::string("line '") + c.compressionLine + "'"
                                   : std::string("no line"));
    Settings s = settingsWithCompression(c.compressionLine);
    std::optional<std::string> command =
        archiverCommand(s.compressionLetter(), s.compressedFilePath(), s.directoryTextFilePath());
    if (c.command == nullptr) {
      EXPECT_FALSE(command.has_value()) << *command;
    } else {
      ASSERT_TRUE(command.has_value());
      EXPECT_EQ(*command, c.command);
    }
  }
}

TEST(ArchiverCommand, KeepsEveryCharacterOfTheCopiesAndHasNoLengthLimit) {
  std::string dir(200, 'd');
  EXPECT_EQ(archiverCommand("l", "/srv/" + dir + "/list  ", "/srv/" + dir + "/list.txt "),
            "lha a /srv/" + dir + "/list   /srv/" + dir + "/list.txt ");
  EXPECT_EQ(archiverCommand("z", "", ""), "pkzip  ");
}

// The names the command carries: the working copies when both are plain names
// of the current directory, else the host paths, quoted where the shell would
// read them otherwise.
// The archive each archiver makes, as the run checks it before anything is
// written.
TEST(ArchiveFile, TheExtensionOfTheLetterInTheCaseOfTheName) {
  struct Case {
    const char* letter;
    const char* compressed;
    std::optional<std::string> archive;
  };
  const Case cases[] = {
      {"z", "MLIST", "MLIST.ZIP"},
      {"a", "MLIST", "MLIST.ARC"},
      {"l", "MLIST", "MLIST.LZH"},
      {"p", "MLIST", "MLIST.PAK"},
      {"z", "mlist", "mlist.zip"},
      {"l", "Files/MList", "Files/MList.lzh"},  // the name's letters count
      {"z", "files/MLIST", "files/MLIST.ZIP"},  // not its directory's
      {"Z", "MLIST", std::nullopt},
      {"x", "MLIST", std::nullopt},
      {"", "MLIST", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archiveFileFor(c.letter, c.compressed), c.archive) << c.letter << " " << c.compressed;
  }
}

TEST(ArchiverNames, PlainNamesStayAsWrittenOthersBecomeQuotedHostPaths) {
  struct Case {
    const char *compressedCopy, *textCopy, *compressedPath, *textPath;
    const char *compressedWord, *textWord;
  } cases[] = {
      // The text DOS boards know, also when the files stand in another case.
      {"MLIST ", "MLIST.TXT ", "MLIST", "mlist.txt", "MLIST ", "MLIST.TXT "},
      {"MLIST   ", "my_list-1.txt ", "MLIST", "my_list-1.txt", "MLIST   ", "my_list-1.txt "},
      {"", "MLIST.TXT ", "", "MLIST.TXT", "", "MLIST.TXT "},
      // A directory or a drive: the host paths.
      {"C:\\BBS\\MLIST ", "C:\\BBS\\MLIST.TXT ", "/srv/bbs/BBS/MLIST", "/srv/bbs/bbs/mlist.txt",
       "/srv/bbs/BBS/MLIST ", "/srv/bbs/bbs/mlist.txt "},
      {"/srv/MLIST ", "MLIST.TXT ", "/srv/MLIST", "MLIST.TXT", "/srv/MLIST ", "MLIST.TXT "},
      // Shell syntax in a name is a strange name, never a redirection.
      {"MLIST ", "MLIST>KEL2.DAT ", "MLIST", "MLIST>KEL2.DAT", "MLIST ", "'MLIST>KEL2.DAT' "},
      {"MY LIST ", "it's.txt ", "MY LIST", "it's.txt", "'MY LIST' ", "'it'\\''s.txt' "},
      {"$(rm -rf x) ", "a;b ", "$(rm -rf x)", "a;b", "'$(rm -rf x)' ", "'a;b' "},
  };
  for (const Case& c : cases) {
    ArchiverNames n = archiverNames(c.compressedCopy, c.textCopy, c.compressedPath, c.textPath);
    EXPECT_EQ(n.compressedFileCopy, c.compressedWord) << c.compressedCopy;
    EXPECT_EQ(n.directoryTextCopy, c.textWord) << c.textCopy;
  }
}

}  // namespace
}  // namespace kel
