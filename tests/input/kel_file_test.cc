#include "input/kel_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "support/temp_dir.h"

namespace kel {
namespace {

// A standard line: name, size right-aligned, date and description, area code.
std::string kelLine(const std::string& name, const std::string& size, const std::string& rest,
                    const std::string& area) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-13.13s%8.8s%-56.56s%-3.3s\r\n", name.c_str(), size.c_str(),
                rest.c_str(), area.c_str());
  return buf;
}

std::string kelLines(const std::string& prefix, int count) {
  std::string out;
  for (int i = 1; i <= count; ++i)
    out += kelLine(prefix + std::to_string(i) + ".ZIP", std::to_string(i * 100), "  01-27-94  entry", "A01");
  return out;
}

TEST(FileRecord, FieldsAtTheirOffsets) {
  struct Case {
    std::string line;  // as read
    int32_t size;
    std::string areaCode;  // empty: no area code
    size_t listingLength;
  };
  const std::string standard = kelLine("README.TXT", "123183", "  01-27-94  first entry", "02S");
  const std::string line80 = standard.substr(0, 80) + "\n";
  const std::vector<Case> cases = {
      {line80, 123183, "02S", 77},
      {std::string(13, 'n') + "  12,345" + std::string(56, ' ') + "A01\n", 12, "A01", 77},
      {std::string(13, 'n') + "        " + std::string(56, ' ') + "A01\n", 0, "A01", 77},
      {std::string(13, 'n') + "   -4000" + std::string(56, ' ') + "A01\n", -4000, "A01", 77},
      {std::string(13, 'n') + " \t +4000" + std::string(56, ' ') + "A01\n", 4000, "A01", 77},
      {std::string(13, 'n') + "-99999999" + std::string(55, ' ') + "A01\n", -9999999, "A01", 77},
      // Only offsets 13 to 20 count: the ninth digit is the date's.
      {std::string(13, 'n') + "123456789" + std::string(55, ' ') + "A01\n", 12345678, "A01", 77},
      {std::string(13, 'n') + "  - 5   " + std::string(56, ' ') + "A01\n", 0, "A01", 77},
      // 79 characters before the line end: the line end stands at 79.
      {std::string(13, 'n') + "      10" + std::string(56, ' ') + "A0\n", 10, "", 76},
      // A piece of a longer line, without line end.
      {std::string(13, 'n') + "       7" + std::string(56, ' ') + "B02" + "xyzw", 7, "B02", 80},
      {std::string(13, 'n') + "  42\n", 42, "", 14},
      {"SHORT.TXT\n", 0, "", 6},
      {"ab\n", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FileRecord r(c.line.c_str(), c.line.size());
    EXPECT_EQ(r.size(), c.size);
    EXPECT_EQ(r.hasAreaCode(), !c.areaCode.empty());
    EXPECT_EQ(r.areaCode(), c.areaCode);
    EXPECT_EQ(r.listingText(), std::string_view(c.line).substr(0, c.listingLength));
  }
}

// Runs in its own directory, so that continuation names are plain file names.
class KelChain : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  void write(const std::string& name, const std::string& bytes) { files_.write(name, bytes); }

  // The one read of the database: every record's line (line end dropped),
  // numbers checked.
  std::vector<std::string> readAll(const std::string& name = "KEL.DAT") {
    std::vector<std::string> lines;
    std::string err;
    EXPECT_TRUE(reader_.open(name, &err)) << err;
    EXPECT_EQ(reader_.recordNumber(), 0);
    FileRecord rec;
    while (reader_.nextRecord(rec)) {
      if (lines.size() > 1000) {
        ADD_FAILURE() << "the read does not end";
        break;
      }
      EXPECT_EQ(reader_.recordNumber(), static_cast<int32_t>(lines.size() + 1));
      std::string_view line = rec.line();
      if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
      lines.emplace_back(line);
    }
    EXPECT_FALSE(reader_.nextRecord(rec));  // the end stays the end
    EXPECT_EQ(reader_.recordNumber(), static_cast<int32_t>(lines.size()));
    EXPECT_TRUE(reader_.error().empty()) << reader_.error();
    return lines;
  }

  static size_t openDescriptors() {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
    return n;
  }

  testing::TempDir files_;
  std::filesystem::path old_;
  Warnings warnings_;
  KelReader reader_{warnings_};
};

TEST_F(KelChain, NumbersRecordsAcrossTheChain) {
  std::string kel = kelLine("README.TXT", "100", "  01-27-94  (C2.DAT) first entry", "A01");
  kel += kelLines("K", 9);
  write("KEL.DAT", kel);
  write("C2.DAT", kelLine("FIRST.TXT", "1", "  (C3.DAT)", "A01") + kelLines("C", 4));
  write("C3.DAT", "LAST1\r\nLAST2\r\n");
  const size_t descriptors = openDescriptors();

  std::vector<std::string> all = readAll();
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all[0].substr(0, 10), "README.TXT");  // the marker line is a record
  EXPECT_EQ(all[10].substr(0, 9), "FIRST.TXT");
  EXPECT_EQ(all[15], "LAST1");
  EXPECT_EQ(openDescriptors(), descriptors + 1);  // the KEL file only
  reader_.close();
  EXPECT_EQ(openDescriptors(), descriptors);
  EXPECT_EQ(reader_.continuationPaths(), (std::vector<std::string>{"C2.DAT", "C3.DAT"}));
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(KelChain, ContinuationMarkerRules) {
  struct Case {
    std::string kel;  // the KEL file's lines
    bool followed;
    std::string warningName;  // a name that was tried and could not be opened
  };
  const std::vector<Case> cases = {
      {"A (C.DAT) x\r\n", true, ""},
      {"A (C.DAT)\r\nB\r\n", true, ""},
      {"(X) (C.DAT)\r\n", false, ""},  // first "(" at position 0
      {"A () (C.DAT)\r\n", false, ""},
      {"A (C.DAT\r\n", false, ""},
      {"A\r\nB (C.DAT)\r\n", false, ""},  // only the first line counts
      {"A ( C.DAT)\r\n", false, " C.DAT"},  // the name is taken unchanged
      {"A ((C.DAT))\r\n", false, "(C.DAT"},
  };
  write("C.DAT", "CONT\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kel);
    warnings_.clear();
    write("KEL.DAT", c.kel);
    std::vector<std::string> lines = readAll();
    EXPECT_EQ(!lines.empty() && lines.back() == "CONT", c.followed);
    if (c.warningName.empty()) {
      EXPECT_TRUE(warnings_.empty());
    } else {
      ASSERT_EQ(warnings_.size(), 1u);
      EXPECT_NE(warnings_[0].text.find("\"" + c.warningName + "\""), std::string::npos)
          << warnings_[0].text;
    }
  }
}

TEST_F(KelChain, EndsOfFiles) {
  struct Case {
    std::string kel, cont;
    std::vector<std::string> records;
    std::string unterminated;  // the file whose last line is left out, warned
    std::string textAfterCtrlZ = {};  // the file whose text after its Ctrl-Z is left out, warned
  };
  write("D.DAT", "NEXT\r\n");
  const std::vector<Case> cases = {
      {"", "", {}, ""},
      {"ONE\r\nTWO", "", {"ONE"}, "KEL.DAT"},  // a last line without line end is no record
      {"ONE\r\nTWO\r", "", {"ONE"}, "KEL.DAT"},  // a lone CR is no line end
      {"K (C.DAT)\r\n", "", {"K (C.DAT)"}, ""},  // an empty continuation file
      // A continuation whose only line has no line end: no record, no marker.
      {"K (C.DAT)\r\n", "C (D.DAT)", {"K (C.DAT)"}, "C.DAT"},
      {"K (C.DAT)\r\n", "C (D.DAT)\r\n", {"K (C.DAT)", "C (D.DAT)", "NEXT"}, ""},
      // Ctrl-Z ends a file; the text before it on its line is left out,
      // and the text after it is told of. Ctrl-Z bytes alone after it
      // (DOS and CP/M padding) are no text.
      {"K (C.DAT)\r\nX\x1aY\r\n", "C\r\n", {"K (C.DAT)", "C"}, "KEL.DAT", "KEL.DAT"},
      {"K (C.DAT)\r\n\x1a", "C\r\n\x1a", {"K (C.DAT)", "C"}, ""},
      {"K (C.DAT)\r\n\x1a\x1a\x1a", "C\r\n\x1a" + std::string(70000, '\x1a') + "D\r\n",
       {"K (C.DAT)", "C"}, "", "C.DAT"},
      // A line longer than 84 characters gives one record per piece.
      {std::string(84, 'a') + std::string(10, 'b') + "\r\n", "", {std::string(84, 'a'), std::string(10, 'b')}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kel);
    warnings_.clear();
    write("KEL.DAT", c.kel);
    write("C.DAT", c.cont);
    EXPECT_EQ(readAll(), c.records);
    std::vector<std::string> expected;
    if (!c.unterminated.empty()) {
      expected.push_back("last line of \"" + c.unterminated + "\" not read: it has no line end");
    }
    if (!c.textAfterCtrlZ.empty()) {
      expected.push_back("text after the Ctrl-Z in \"" + c.textAfterCtrlZ +
                         "\" not read: a Ctrl-Z ends a DOS file");
    }
    EXPECT_EQ(warnings_.texts(), expected);
  }
}

TEST_F(KelChain, CycleEndsTheChainWithOneWarning) {
  ASSERT_EQ(symlink("KEL.DAT", "LINK.DAT"), 0);
  for (std::string back : {"KEL.DAT", "C1.DAT", "LINK.DAT", "./C1.DAT"}) {
    SCOPED_TRACE(back);
    warnings_.clear();
    write("KEL.DAT", "K (C1.DAT)\r\nK2\r\n");
    write("C1.DAT", "C (" + back + ")\r\nC2\r\n");
    EXPECT_EQ(readAll(), (std::vector<std::string>{"K (C1.DAT)", "K2", "C (" + back + ")", "C2"}));
    // The name that closed the loop is one the database goes by.
    EXPECT_EQ(reader_.continuationPaths(), (std::vector<std::string>{"C1.DAT", back}));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].text.find("\"" + back + "\""), std::string::npos) << warnings_[0].text;
  }
}

TEST_F(KelChain, UnopenableContinuationEndsTheChainWithOneWarning) {
  std::filesystem::create_directory("DIR.DAT");
  struct Case {
    std::string name, reason;
  };
  for (const Case& c : {Case{"MISSING.DAT", "No such file or directory"}, Case{"DIR.DAT", "Is a directory"}}) {
    SCOPED_TRACE(c.name);
    warnings_.clear();
    write("KEL.DAT", "K (" + c.name + ")\r\nK2\r\n");
    EXPECT_EQ(readAll(), (std::vector<std::string>{"K (" + c.name + ")", "K2"}));
    EXPECT_EQ(reader_.continuationPaths(), std::vector<std::string>{c.name});
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].text.find("\"" + c.name + "\""), std::string::npos) << warnings_[0].text;
    EXPECT_NE(warnings_[0].text.find(c.reason), std::string::npos) << warnings_[0].text;
  }
}

TEST_F(KelChain, WorkFileAsContinuationEndsTheChain) {
  write("hold_fil", "HELD LINE\r\n");
  reader_.setWorkFiles({"hold_fil", "new_fil"});
  // new_fil does not exist yet: its path alone tells.
  for (std::string name : {"hold_fil", "./hold_fil", "new_fil", "sub/../new_fil"}) {
    SCOPED_TRACE(name);
    warnings_.clear();
    write("KEL.DAT", "K (" + name + ")\r\n");
    EXPECT_EQ(readAll(), std::vector<std::string>{"K (" + name + ")"});
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].text.find("work file"), std::string::npos) << warnings_[0].text;
  }
}

// Looks into the real directories and counts the listings.
class CountingLookup : public DirectoryLookup {
 public:
  bool exists(const std::string& path) const override { return hostDirectories().exists(path); }
  bool entries(const std::string& dir, std::vector<std::string>* names) const override {
    ++listings;
    return hostDirectories().entries(dir, names);
  }
  mutable int listings = 0;
};

// Markers written as DOS wrote them find the files in any case; the chain
// gives the host's paths, and a work file found that way is still refused.
TEST_F(KelChain, ContinuationNamesAreResolved) {
  CountingLookup lookup;
  NameResolver names({}, 0, lookup);
  reader_.setNames(&names);
  std::filesystem::create_directory("sub");
  write("KEL.DAT", "K (SUB\\C2.DAT)\r\nK2\r\n");
  write("sub/c2.dat", "C (C3.DAT)\r\n");
  write("c3.dat", "LAST\r\n");
  const std::vector<std::string> all = {"K (SUB\\C2.DAT)", "K2", "C (C3.DAT)", "LAST"};
  EXPECT_EQ(readAll(), all);
  EXPECT_GT(lookup.listings, 0);
  EXPECT_EQ(reader_.continuationPaths(), (std::vector<std::string>{"sub/c2.dat", "c3.dat"}));
  EXPECT_TRUE(warnings_.empty());

  write("hold_fil", "HELD LINE\r\n");
  reader_.setWorkFiles({"hold_fil", "new_fil"});
  write("c3.dat", "LAST (HOLD_FIL)\r\n");
  readAll();
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].text.find("\"HOLD_FIL\" is the work file \"hold_fil\""), std::string::npos)
      << warnings_[0].text;
}

}  // namespace
}  // namespace kel
