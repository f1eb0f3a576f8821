// Writes a benchmark board: kel_lst.cfg, a Category File, a KEL file with
// three continuation files and a BBS ad. Everything comes from one fixed
// seed and integer arithmetic only, so the same options give the same bytes
// on every machine.
//
//   kel_bench_board [--scale S] [--categories N] [--compression L] DIR
//
// At scale 1: 200 categories and 200,000 KEL lines, category sizes skewed
// (a few with thousands of files, many below a hundred).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kel::bench {
namespace {

// All random choices come from this one seed, so changing it gives a different board, and timings
// taken on the old board no longer compare with the new one.
constexpr uint64_t kSeed = 0x4B454C3230303031ull;
// run multiplies this by the scale in thousandths, so scale 0.5 gives 200000 * 500 / 1000 = 100000
// lines. The lines without a listed category are part of that number.
constexpr int64_t kLinesAtScale1 = 200000;
constexpr int kKelFiles = 4;  // the KEL file and three continuation files
// Byte budget of the whole board: the program's byte counters are signed
// 32-bit, and a board of more than 2 GB is outside what it expects. Larger
// scales get proportionally smaller files.
constexpr uint64_t kByteBudget = 1900000000ull;

// splitmix64: small, fast, and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state moves on by a fixed odd step and a copy of it is scrambled for the result. The
  // arithmetic relies on unsigned 64-bit wraparound.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // lo .. hi
  int between(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }
  // True for p of the 100 equally likely values: 0 gives never, 100 gives always. One number is
  // drawn whatever the outcome.
  bool percent(int p) { return below(100) < static_cast<uint32_t>(p); }
  template <size_t N>
  const char* pick(const char* const (&list)[N]) { return list[below(N)]; }

 private:
  // Shared by every function that takes the generator by reference. One more or one fewer draw
  // anywhere shifts all the choices that follow it.
  uint64_t state_;
};

// Runs parallel to kTopNames: makeCategories draws one index and uses it in both lists, so an
// entry must be added, removed or moved in both.
const char* const kTopAreas[] = {
    "GAMES", "UTIL", "COMM", "GRAPHICS", "PROGRAM", "BUSINESS", "EDUCATE", "MUSIC",
    "WINDOWS", "OS2", "HAM", "BBS", "TEXT", "VIRUS", "DATABASE", "SPREAD",
    "WORDPROC", "SCIENCE", "HOME", "MISC"};
const char* const kTopNames[] = {
    "Games", "Utilities", "Communications", "Graphics", "Programming", "Business",
    "Education", "Music and sound", "Windows", "OS/2", "Amateur radio", "BBS",
    "Text files", "Virus protection", "Database", "Spreadsheet", "Word processing",
    "Science", "Home and hobby", "Miscellaneous"};
// Compares the sizes of two pointer arrays, which catches a missing entry but not two entries in
// the wrong order.
static_assert(sizeof kTopAreas == sizeof kTopNames);
// Runs parallel to kSubNames in the same way. The 20 top areas and 32 sub areas give 640 different
// pairs, so a board of more categories must repeat some.
const char* const kSubAreas[] = {
    "ARCADE", "ADVENT", "BOARD", "CARDS", "SIMUL", "DISK", "FILE", "MEMORY",
    "PRINT", "SHELL", "TERM", "FAX", "FIDO", "GIF", "CAD", "FONTS",
    "ASM", "BASIC", "C", "PASCAL", "CLIPPER", "ACCOUNT", "TAX", "MATH",
    "LANGUAGE", "MIDI", "MOD", "DOORS", "UTIL", "DOCS", "NEW", "OLD"};
const char* const kSubNames[] = {
    "arcade", "adventure", "board", "card", "simulation", "disk", "file",
    "memory", "printer", "shell", "terminal", "fax", "FidoNet", "GIF", "CAD",
    "font", "assembler", "BASIC", "C language", "Pascal", "Clipper",
    "accounting", "tax", "mathematics", "language", "MIDI", "MOD file",
    "door", "utility", "documentation", "new upload", "older"};
static_assert(sizeof kSubAreas == sizeof kSubNames);

// The longest stem has seven characters, so a stem used alone always fits the eight characters
// that fileName keeps.
const char* const kStems[] = {
    "PKZ", "LHA", "ARJ", "QEDIT", "TDRAW", "DOOM", "WOLF", "TETRIS", "SCAN",
    "CLEAN", "VSHLD", "FDISK", "SPEED", "CACHE", "QMODEM", "TELIX", "PROCOMM",
    "BINK", "FRONT", "WILD", "PCB", "RA", "MAX", "SQUISH", "GIFLITE", "VPIC",
    "CSHOW", "POVRAY", "FRACT", "MANDEL", "TURBO", "QBAS", "ASM", "NASM", "LIB",
    "TSR", "MOUSE", "VGA", "EGA", "SVGA", "FONT", "PRINT", "LABEL", "CHECK",
    "BANK", "TAX", "LOAN", "STOCK", "CHESS", "GO", "BRIDGE", "POKER", "SOLIT",
    "MAHJ", "PACMAN", "INVADE", "ROGUE", "NETHACK", "ZORK", "STAR", "TREK",
    "ORBIT", "ASTRO", "CHEM", "PHYS", "CALC", "GRAPH", "PLOT", "STAT", "MATH",
    "MIDI", "MOD", "PLAY", "TRACK", "SOUND", "VOC", "WAV", "KEY", "TYPE",
    "SPELL", "WORD", "EDIT", "VIEW", "LIST", "BROWSE", "DIR", "TREE", "COPY",
    "MOVE", "FIND", "GREP", "SORT", "DIFF", "ZAP", "UNDEL", "BACKUP", "RESTOR",
    "XFER", "ZMODEM", "KERMIT", "FAX", "HAM", "QSL", "MORSE", "PACKET", "DOOR",
    "LORD", "TW2002", "BRE", "USURP", "ANSI", "THEDRAW", "MENU", "BATCH", "4DOS",
    "NDOS", "SHELL", "DESQ", "WIN", "OS2", "ICON", "BMP", "PCX", "TIFF", "JPEG"};
// Extensions with their weights (percent of files).
struct Ext { const char* ext; int weight; };
// The weights add up to 100, but fileName sums them itself, so a changed weight needs no other
// change. The empty extension stands for a name without a dot.
const Ext kExts[] = {
    {"ZIP", 38}, {"ARC", 9}, {"LZH", 9}, {"ARJ", 7}, {"EXE", 7}, {"TXT", 8},
    {"COM", 3}, {"DOC", 4}, {"GIF", 6}, {"PAK", 2}, {"ZOO", 2}, {"BAS", 2},
    {"LBR", 1}, {"MOD", 1}, {"", 1}};

// No word here may contain a parenthesis: description adds parentheses itself and must be able to
// leave them out completely.
const char* const kDescWords[] = {
    "utility", "program", "version", "for", "the", "with", "and", "of", "a",
    "shareware", "freeware", "public", "domain", "source", "code", "included",
    "fast", "small", "new", "improved", "update", "fix", "patch", "full",
    "featured", "menu", "driven", "disk", "file", "manager", "editor", "viewer",
    "game", "arcade", "adventure", "strategy", "board", "card", "puzzle",
    "terminal", "modem", "BBS", "door", "FidoNet", "mailer", "tosser", "GIF",
    "picture", "graphics", "font", "printer", "driver", "VGA", "EGA", "CGA",
    "mouse", "keyboard", "memory", "TSR", "386", "286", "XT", "AT", "DOS",
    "Windows", "OS/2", "compression", "archive", "backup", "virus", "scanner",
    "database", "spreadsheet", "word", "processor", "spelling", "checker",
    "tutorial", "docs", "manual", "library", "Turbo", "Pascal", "C", "BASIC",
    "assembler", "routines", "music", "sound", "Blaster", "MIDI", "player",
    "ham", "radio", "logbook", "math", "statistics", "plotting", "calendar",
    "address", "book", "checkbook", "tax", "loan", "calculator", "clock"};

struct Category {
  std::string dirName;
  std::string areaCode;
  std::string description;
  // Number of KEL lines that carry this category's area code; dealFiles sets it, and it may stay
  // 0.
  int64_t files = 0;
};

std::string areaCodeFor(int index) {
  // 7919 is prime to 36^3, so distinct indexes give distinct codes.
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Index 0 gives 1296, which is 100 in base 36; index 1 gives 9215, which is 7 * 1296 + 3 * 36 +
  // 35 and so 73Z.
  uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(index) * 7919u + 1296u) % 46656u);
  std::string code(3, '0');
  // Digits come out lowest first and are stored from the right. Three of them cover 0 to 46655
  // exactly, which is the range the remainder leaves.
  for (int i = 2; i >= 0; --i) {
    code[static_cast<size_t>(i)] = digits[v % 36];
    v /= 36;
  }
  return code;
}

// Draws an area pair for each category and makes its directory name unique by a number at the end.
// The area code depends on the position alone, not on the draw, so codes stay distinct for up to
// 46656 categories, the limit that run enforces.
std::vector<Category> makeCategories(Random& rnd, int count) {
  std::vector<Category> cats;
  std::vector<std::string> seen;
  for (int i = 0; i < count; ++i) {
    Category c;
    size_t top = rnd.below(std::size(kTopAreas));
    size_t sub = rnd.below(std::size(kSubAreas));
    std::string dir = std::string(kTopAreas[top]) + "\\" + kSubAreas[sub];
    std::string desc = std::string(kTopNames[top]) + ": " + kSubNames[sub] + " files";
    std::string base = dir;
    // The first repeat of GAMES\CARDS becomes GAMES\CARDS2, the next GAMES\CARDS3. The number is
    // always added to base, not to the previous attempt, which would give CARDS23. The description
    // gets its suffix once, on the first attempt.
    for (int n = 2; std::find(seen.begin(), seen.end(), dir) != seen.end(); ++n) {
      dir = base + std::to_string(n);
      if (n == 2) desc += " (more)";
    }
    seen.push_back(dir);
    c.dirName = dir;
    c.areaCode = areaCodeFor(i);
    c.description = desc;
    cats.push_back(std::move(c));
  }
  return cats;
}

// Zipf-like sizes: the category of rank k gets a share 1/(k+2); ranks are
// dealt out at random, and two categories stay empty as on real boards.
void dealFiles(Random& rnd, std::vector<Category>& cats, int64_t lines) {
  size_t n = cats.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  // Fisher-Yates shuffle: each position from the last down is swapped with a random one at or
  // before it. Afterwards order[rank] is the category that holds that rank.
  for (size_t i = n; i > 1; --i) std::swap(order[i - 1], order[rnd.below(static_cast<uint32_t>(i))]);
  std::vector<uint64_t> weight(n, 0);
  uint64_t sum = 0;
  for (size_t rank = 0; rank < n; ++rank) {
    // With 200 categories ranks 100 and 197 stay empty. Boards of 20 categories or fewer get no
    // empty one.
    bool empty = n > 20 && (rank == n / 2 || rank == n - 3);
    // Whole-number weights keep floating point out of the shares: rank 0 gets 333333333, rank 1
    // gets 250000000.
    weight[order[rank]] = empty ? 0 : 1000000000ull / (rank + 3);
    sum += weight[order[rank]];
  }
  // An empty list ends here; the last loop would otherwise index an empty vector and take a
  // remainder by zero.
  if (sum == 0) return;
  int64_t dealt = 0;
  for (size_t i = 0; i < n; ++i) {
    // Multiplying before dividing keeps the precision, and rounding down means that never too many
    // lines are dealt. For 100 lines and two categories the shares are 57 and 42, and the one line
    // left over makes the larger 58.
    cats[i].files = static_cast<int64_t>(weight[i] * static_cast<uint64_t>(lines) / sum);
    dealt += cats[i].files;
  }
  // The remainder goes to the largest categories, one each.
  for (size_t rank = 0; dealt < lines; rank = (rank + 1) % n) {
    // A category chosen to be empty must not receive a leftover line. Each of the others lost less
    // than one line to rounding, so a single pass over the ranks is enough.
    if (weight[order[rank]] == 0) continue;
    ++cats[order[rank]].files;
    ++dealt;
  }
}

// Half of the names are a stem with a number, a fifth are two stems, a tenth start with a number
// and a dash, and the rest are a bare stem. Nothing prevents the same name from coming up twice.
std::string fileName(Random& rnd) {
  std::string base = rnd.pick(kStems);
  int style = rnd.between(0, 9);
  if (style < 5) {
    base += std::to_string(rnd.between(1, 99));  // version number
    if (rnd.percent(30)) base += static_cast<char>('A' + rnd.below(6));
  } else if (style < 7) {
    base += rnd.pick(kStems);
  } else if (style < 8) {
    base = std::to_string(rnd.between(1, 999)) + "-" + base;
  }
  // Cut before the extension is added, so PROCOMM57 becomes PROCOMM5. With a dot and three letters
  // the name has at most 12 characters and fits the 13-column field of kelLine.
  if (base.size() > 8) base.resize(8);
  int total = 0;
  for (const Ext& e : kExts) total += e.weight;
  int w = rnd.between(0, total - 1);
  const char* ext = "";
  // Walks the weights until the draw falls inside one: 40 is past the 38 of ZIP, leaves 2, and 2
  // is below the 9 of ARC.
  for (const Ext& e : kExts) {
    if (w < e.weight) { ext = e.ext; break; }
    w -= e.weight;
  }
  // Without an extension the dot is left out as well.
  return *ext ? base + "." + ext : base;
}

// Sizes in bytes, spread as on a board of small archives and texts: most
// between 1 and 30 KB, a few up to 100 KB.
uint64_t rawSize(Random& rnd) {
  // The first draw picks a range, the second a size within it. The average is about 8,580 bytes,
  // so 200,000 lines come to some 1.72 GB, just below kByteBudget; from about 220,000 lines on,
  // run has to shrink the sizes.
  int bucket = rnd.between(0, 99);
  if (bucket < 20) return static_cast<uint64_t>(rnd.between(100, 999));
  if (bucket < 75) return static_cast<uint64_t>(rnd.between(1000, 9999));
  if (bucket < 99) return static_cast<uint64_t>(rnd.between(10000, 29999));
  return static_cast<uint64_t>(rnd.between(30000, 99999));
}

// The year is 85 plus the larger of two draws from 0 to 11, so 96 comes up in 23 of 144 cases and
// 85 in one.
std::string date(Random& rnd) {
  // February stops at 28, so every date exists whatever the year.
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Later years hold more uploads.
  int y = 85 + static_cast<int>(std::max(rnd.below(12), rnd.below(12)));
  int m = rnd.between(1, 12);
  int d = rnd.between(1, days[m - 1]);
  char buf[32];
  // The values are below 100 already, so the remainders change nothing; the text is always the
  // eight characters that kelLine sets aside for it.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", m % 100, d % 100, y % 100);
  return buf;
}

// Adds random words until the next one would pass a random target length. With allowParens false
// the result holds no parenthesis, which the first line of a KEL file depends on.
std::string description(Random& rnd, bool allowParens) {
  if (rnd.percent(15)) return "";
  // The upper end is the width of the description field in kelLine, so the text itself is never
  // cut there.
  size_t target = static_cast<size_t>(rnd.between(8, 44));
  std::string s;
  for (;;) {
    std::string w = rnd.pick(kDescWords);
    // Done before the parentheses go on, as otherwise the parenthesis would be the first character
    // and the letter would stay small. The cast is needed because toupper is undefined for
    // negative char values.
    if (s.empty()) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    if (allowParens && rnd.percent(3)) {
      w.insert(w.begin(), '(');
      w.push_back(')');
    }
    if (rnd.percent(4)) {
      char v[32];
      std::snprintf(v, sizeof v, "v%d.%d", rnd.between(1, 9), rnd.between(0, 99));
      // Replaces the whole word, together with any parentheses it was just given.
      w = v;
    }
    size_t len = s.size() + (s.empty() ? 0 : 1) + w.size();
    // The word that does not fit is dropped and ends the text, even if a shorter one would still
    // fit. When the very first word is too long, such as the 11 letters of compression against a
    // target of 8, the description is empty.
    if (len > target) break;
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

// A file written line by line with DOS line ends. open must have succeeded before line or close is
// called, and close must follow, since it writes out what is still buffered and is where write
// errors are reported.
class Output {
 public:
  bool open(const std::string& path) {
    path_ = path;
    // Binary mode keeps the line ends exactly as line writes them; an existing file is emptied.
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) std::fprintf(stderr, "kel_bench_board: %s: %s\n", path.c_str(), std::strerror(errno));
    return f_ != nullptr;
  }
  void line(const std::string& text) {
    // The results are not looked at here: the stream remembers a failed write, and close asks for
    // it.
    std::fwrite(text.data(), 1, text.size(), f_);
    std::fputs("\r\n", f_);
  }
  bool close() {
    // Must be read before fclose, after which the stream no longer exists.
    bool ok = std::ferror(f_) == 0;
    // fclose stands to the left of && so that it runs even after an earlier error. It can fail by
    // itself, for example when the last buffer meets a full disk.
    ok = std::fclose(f_) == 0 && ok;
    if (!ok) std::fprintf(stderr, "kel_bench_board: %s: write failed\n", path_.c_str());
    return ok;
  }

 private:
  std::string path_;
  FILE* f_ = nullptr;
};

// One KEL line: name 0-12, size right-aligned 13-20, two blanks, date
// 23-30, two blanks, description 33-76, area code 77-79.
std::string kelLine(const std::string& name, uint64_t size, const std::string& date,
                    const std::string& desc, const std::string& area) {
  // The fields add up to 13 + 8 + 2 + 8 + 2 + 44 + 3 = 80 characters. Even a 20-digit size would
  // make only 92, so the buffer has room.
  char buf[96];
  // Each text field has a precision equal to its width, so long text is cut and short text is
  // padded, and the area code stays at column 77, where the splitter looks for it.
  std::snprintf(buf, sizeof buf, "%-13.13s%8llu  %-8.8s  %-44.44s%-3.3s", name.c_str(),
                static_cast<unsigned long long>(size), date.c_str(), desc.c_str(), area.c_str());
  return buf;
}

int usage() {
  std::fprintf(stderr, "usage: kel_bench_board [--scale S] [--categories N] [--compression L] DIR\n");
  return 2;
}

// Works out the whole plan first, meaning categories, line counts, the owner of each line and all
// sizes, and then writes the files. Returns 2 for a bad command line and 1 when a directory or
// file cannot be written.
int run(int argc, char** argv) {
  double scale = 1.0;
  int categories = 200;
  std::string compression = "z";
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      // Text that is not a number gives 0, which the range check after the loop refuses; the same
      // holds for the category count.
      scale = std::atof(argv[++i]);
    } else if (a == "--categories" && i + 1 < argc) {
      categories = std::atoi(argv[++i]);
    } else if (a == "--compression" && i + 1 < argc) {
      compression = argv[++i];
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      // Reached by an unknown option, an option without its value, an empty argument or a second
      // directory.
      return usage();
    }
  }
  // 46656 is 36 to the third power, the number of different three-character area codes.
  if (dir.empty() || scale <= 0 || categories < 1 || categories > 46656) return usage();
  // A directory that already exists is used as it is and its files of the same names are
  // overwritten. Missing parent directories are not created.
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "kel_bench_board: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  // The scale is rounded to thousandths so that it cannot bring floating
  // point differences between machines into the line count.
  int64_t milli = static_cast<int64_t>(scale * 1000.0 + 0.5);
  // At least one line for each KEL file, because the first line carries the name of the next file.
  // Otherwise the count is a multiple of 200, so the four files come out equally long.
  int64_t lines = std::max<int64_t>(kKelFiles, kLinesAtScale1 * milli / 1000);

  Random rnd(kSeed);
  std::vector<Category> cats = makeCategories(rnd, categories);
  // About one line in two hundred belongs to an area no longer listed.
  int64_t orphans = lines / 200;
  dealFiles(rnd, cats, lines - orphans);

  // Lines grouped by category in Category File order, as boards grow area
  // by area, with one in twelve moved elsewhere (later uploads).
  std::vector<int32_t> owner;
  owner.reserve(static_cast<size_t>(lines));
  for (size_t c = 0; c < cats.size(); ++c)
    for (int64_t k = 0; k < cats[c].files; ++k) owner.push_back(static_cast<int32_t>(c));
  // -1 marks a line whose area code is not in the Category File.
  for (int64_t k = 0; k < orphans; ++k) owner.push_back(-1);
  // A swap changes places but not counts, so each category keeps the number of lines that
  // dealFiles gave it. It also spreads some of the unlisted lines, which would otherwise all stand
  // at the end.
  for (size_t i = 0; i < owner.size(); ++i)
    if (rnd.percent(8)) std::swap(owner[i], owner[rnd.below(static_cast<uint32_t>(owner.size()))]);

  std::vector<uint64_t> sizes(owner.size());
  uint64_t rawTotal = 0;
  // All sizes are drawn before the first line is written, because the reduction below needs their
  // total.
  for (uint64_t& s : sizes) rawTotal += (s = rawSize(rnd));

  static const char* const kelNames[kKelFiles] = {"KEL.DAT", "KEL2.DAT", "KEL3.DAT", "KEL4.DAT"};
  // Rounded up, so that the files together have room for every line.
  size_t perFile = (owner.size() + kKelFiles - 1) / kKelFiles;
  // Runs on across the files, while k starts again in each.
  size_t at = 0;
  uint64_t bytes = 0;
  for (int f = 0; f < kKelFiles; ++f) {
    Output out;
    if (!out.open(dir + "/" + kelNames[f])) return 1;
    for (size_t k = 0; k < perFile && at < owner.size(); ++k, ++at) {
      bool first = k == 0;
      // The first parenthesis on a file's first line is taken as the start of the next file's
      // name, so a random one must not appear there, not even in the last file, where it would
      // name a file that does not exist.
      std::string desc = description(rnd, !first);
      // The name goes in front because kelLine cuts the field at 44 characters: the 11 characters
      // of the name, its parentheses and the blank are kept, and only the end of the description
      // can be lost.
      if (first && f + 1 < kKelFiles) desc = std::string("(") + kelNames[f + 1] + ") " + desc;
      // With a raw total of 3.8 GB a size of 5000 becomes 5000 * 1.9 / 3.8 = 2500. Rounding down
      // keeps the sum within the budget, and no file drops below one byte.
      uint64_t size = rawTotal <= kByteBudget ? sizes[at] : std::max<uint64_t>(1, sizes[at] * kByteBudget / rawTotal);
      bytes += size;
      // Seven codes just past the listed ones are used in turn by position; with 200 categories
      // these are the codes of indexes 200 to 206.
      std::string area = owner[at] < 0 ? areaCodeFor(categories + static_cast<int>(at % 7))
                                       : cats[static_cast<size_t>(owner[at])].areaCode;
      out.line(kelLine(fileName(rnd), size, date(rnd), desc, area));
    }
    if (!out.close()) return 1;
  }

  // Each line holds three quoted fields. The splitter takes the area code from just behind the
  // first comma and its quote, so a directory name must not contain a comma.
  Output cat;
  if (!cat.open(dir + "/CATS.DAT")) return 1;
  for (const Category& c : cats)
    cat.line("\"" + c.dirName + "\",\"" + c.areaCode + "\",\"" + c.description + "\"");
  if (!cat.close()) return 1;

  Output ad;
  if (!ad.open(dir + "/AD.TXT")) return 1;
  ad.line("   Oak Hollow Exchange - 2 lines, 28800 baud, 24 hours a day");
  ad.line("   Every file on this list is online.  Download MLIST.ZIP for the newest copy.");
  ad.line("   First time callers get 45 minutes and 2 MB of downloads.");
  if (!ad.close()) return 1;

  // The settings are known by their position: the splitter reads the Category File from the second
  // line and the first KEL file from the third, so these names must match the files written above.
  Output cfg;
  if (!cfg.open(dir + "/kel_lst.cfg")) return 1;
  for (const char* v : {"Oak Hollow Exchange", "CATS.DAT", "KEL.DAT", "MLIST.TXT", "MLIST"}) cfg.line(v);
  // Written as given on the command line, without a check.
  cfg.line(compression);
  for (const char* v : {"n", "BLT1.TXT", "AD.TXT"}) cfg.line(v);
  if (!cfg.close()) return 1;

  // 700 is the count above which the splitter files a category under large, so the summary shows
  // how many go each way.
  int64_t over700 = 0, largest = 0;
  for (const Category& c : cats) {
    over700 += c.files > 700;
    largest = std::max(largest, c.files);
  }
  std::printf("%s: %zu categories, %lld KEL lines in %d files, %llu bytes listed, "
              "%lld categories over 700 files, largest %lld\n",
              dir.c_str(), cats.size(), static_cast<long long>(owner.size()), kKelFiles,
              static_cast<unsigned long long>(bytes), static_cast<long long>(over700),
              static_cast<long long>(largest));
  return 0;
}

}  // namespace
}  // namespace kel::bench

int main(int argc, char** argv) { return kel::bench::run(argc, argv); }
