// Writes, for every category of a board, the work file that the run sorts:
// the category's KEL lines in file order, each cut before its area code and
// written in 80 columns with CR LF. The sorter benchmark runs the sorters
// on these files. Categories of more than 700 files go to OUT/large, the
// others to OUT/small, as the run hands them to the two sorters. OUT/chain
// lists the files of the database in reading order, OUT/categories holds
// the number of categories.
//
//   kel_bench_split BOARD_DIR OUT_DIR
//
// Plain lines only: this reads the boards the benchmark uses, not every
// corner of the file format.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kel::bench {
namespace {

bool slurp(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kel_bench_split: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  *text = ss.str();
  return true;
}

// Lines as the DOS text reader gives them: CR LF or LF ends a line, Ctrl-Z
// ends the file, a last line without a line end is dropped.
std::vector<std::string> dosLines(std::string text) {
  size_t z = text.find('\x1a');
  if (z != std::string::npos) text.resize(z);
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    size_t end = nl;
    if (end > pos && text[end - 1] == '\r') --end;
    lines.emplace_back(text, pos, end - pos);
  }
  return lines;
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int run(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kel_bench_split BOARD_DIR OUT_DIR\n");
    return 2;
  }
  std::string board = argv[1], out = argv[2];
  std::string text;
  if (!slurp(board + "/kel_lst.cfg", &text)) return 1;
  std::vector<std::string> cfg = dosLines(text + "\n");
  if (cfg.size() < 3) {
    std::fprintf(stderr, "kel_bench_split: kel_lst.cfg has fewer than three lines\n");
    return 1;
  }
  if (!slurp(board + "/" + trimRight(cfg[1]), &text)) return 1;
  std::vector<std::string> codes;
  for (const std::string& line : dosLines(text)) {
    size_t comma = line.find(',');
    codes.push_back(comma == std::string::npos ? std::string() : line.substr(comma + 2, 3));
  }

  // The database along its chain: the first line of each file may name the
  // next one in parentheses.
  std::vector<std::string> records, chain;
  std::string next = trimRight(cfg[2]);
  for (int files = 0; !next.empty() && files < 64; ++files) {
    if (!slurp(board + "/" + next, &text)) return 1;
    chain.push_back(next);
    std::vector<std::string> lines = dosLines(text);
    next.clear();
    if (!lines.empty()) {
      const std::string& first = lines.front();
      size_t open = first.find('(');
      size_t close = open == std::string::npos ? open : first.find(')', open + 1);
      if (open != std::string::npos && open > 0 && close != std::string::npos && close > open + 1)
        next = first.substr(open + 1, close - open - 1);
    }
    for (std::string& l : lines) records.push_back(std::move(l));
  }

  for (const char* sub : {"", "/small", "/large"}) {
    std::string d = out + sub;
    if (mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "kel_bench_split: %s: %s\n", d.c_str(), std::strerror(errno));
      return 1;
    }
  }
  {
    std::ofstream list(out + "/chain", std::ios::binary);
    for (const std::string& f : chain) list << f << '\n';
    std::ofstream count(out + "/categories", std::ios::binary);
    count << codes.size() << '\n';
    if (!list.flush() || !count.flush()) {
      std::fprintf(stderr, "kel_bench_split: %s: write failed\n", out.c_str());
      return 1;
    }
  }
  for (size_t c = 0; c < codes.size(); ++c) {
    std::string body;
    size_t count = 0;
    for (const std::string& r : records) {
      if (r.size() < 80 || codes[c].size() != 3 || r.compare(77, 3, codes[c]) != 0) continue;
      char buf[96];
      std::snprintf(buf, sizeof buf, "%-80.80s\r\n", r.substr(0, r.size() - 3).c_str());
      body += buf;
      ++count;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/%s/%04zu.txt", count > 700 ? "large" : "small", c + 1);
    std::ofstream f(out + name, std::ios::binary);
    f << body;
    if (!f.flush()) {
      std::fprintf(stderr, "kel_bench_split: %s%s: write failed\n", out.c_str(), name);
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace kel::bench

int main(int argc, char** argv) { return kel::bench::run(argc, argv); }
