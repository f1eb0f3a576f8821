#include "lh5.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace kel {

namespace {

constexpr int kWindowBits = 13;
constexpr size_t kMaxDistance = (size_t{1} << kWindowBits) - 1;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 256;
constexpr int kLiteralCodes = 256 + kMaxMatch - kMinMatch + 1;  // 510
constexpr int kDistanceCodes = kWindowBits + 1;                 // 14
constexpr int kLengthCodes = 16 + 3;                            // 19: the code lengths' own table
constexpr int kLiteralCountBits = 9;
constexpr int kLengthCountBits = 5;
constexpr int kDistanceCountBits = 4;
constexpr int kMaxCodeLength = 16;
constexpr size_t kBlockCodes = 16384;
constexpr int kHashBits = 15;
constexpr int kChainLimit = 256;

class BitWriter {
 public:
  explicit BitWriter(std::string* out) : out_(out) {}
  // The low `bits` bits of v, most significant first.
  void put(int bits, uint32_t v) {
    if (bits == 0) return;
    acc_ = (acc_ << bits) | (v & ((uint32_t{1} << bits) - 1));
    n_ += bits;
    while (n_ >= 8) {
      n_ -= 8;
      out_->push_back(static_cast<char>(acc_ >> n_));
    }
    acc_ &= (uint32_t{1} << n_) - 1;
  }
  void flush() {
    if (n_ > 0) put(8 - n_, 0);
  }

 private:
  std::string* out_;
  uint32_t acc_ = 0;
  int n_ = 0;
};

// A Huffman code for `n` symbols, lengths at most 16 and the code complete
// (the decoder refuses any other). Fewer than two used symbols need no
// code: single() tells which one is sent instead.
struct Code {
  std::vector<uint8_t> length;
  std::vector<uint16_t> bits;
  int only = -1;  // the one symbol when fewer than two are used
  bool single() const { return only >= 0; }
};

Code buildCode(const std::vector<uint32_t>& freq) {
  const int n = static_cast<int>(freq.size());
  Code c;
  c.length.assign(n, 0);
  c.bits.assign(n, 0);
  std::vector<int> used;
  for (int i = 0; i < n; ++i) {
    if (freq[i] != 0) used.push_back(i);
  }
  if (used.size() < 2) {
    c.only = used.empty() ? 0 : used[0];
    return c;
  }

  // Plain Huffman: leaves 0..n-1, inner nodes after them.
  std::vector<uint64_t> weight(freq.begin(), freq.end());
  std::vector<int> parent(n, -1);
  using Item = std::pair<uint64_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
  for (int s : used) heap.push({weight[s], s});
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    int node = static_cast<int>(weight.size());
    weight.push_back(a.first + b.first);
    parent.push_back(-1);
    parent[a.second] = node;
    parent[b.second] = node;
    heap.push({a.first + b.first, node});
  }
  std::vector<int> depth(weight.size(), 0);
  for (int i = static_cast<int>(weight.size()) - 2; i >= 0; --i) {
    if (parent[i] >= 0) depth[i] = depth[parent[i]] + 1;
  }

  int count[kMaxCodeLength + 2] = {};
  bool tooLong = false;
  for (int s : used) {
    tooLong = tooLong || depth[s] > kMaxCodeLength;
    count[std::min(depth[s], kMaxCodeLength)]++;
  }
  if (!tooLong) {
    for (int s : used) c.length[s] = static_cast<uint8_t>(depth[s]);
  } else {
    // Cut to 16 bits, then give back the excess: each step moves a leaf one
    // level down to make room, keeping the code complete.
    uint32_t kraft = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) kraft += static_cast<uint32_t>(count[l]) << (kMaxCodeLength - l);
    while (kraft > (uint32_t{1} << kMaxCodeLength)) {
      count[kMaxCodeLength]--;
      for (int l = kMaxCodeLength - 1; l > 0; --l) {
        if (count[l] != 0) {
          count[l]--;
          count[l + 1] += 2;
          break;
        }
      }
      kraft--;
    }
    // The most frequent symbols get the shortest codes.
    std::vector<int> order = used;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] > freq[b]; });
    size_t k = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
      for (int m = 0; m < count[l]; ++m) c.length[order[k++]] = static_cast<uint8_t>(l);
    }
  }

  // Canonical codes, as the decoder rebuilds them: by length, then symbol.
  int perLength[kMaxCodeLength + 1] = {};
  for (int s = 0; s < n; ++s) perLength[c.length[s]]++;
  uint32_t next[kMaxCodeLength + 2] = {};
  for (int l = 1; l <= kMaxCodeLength; ++l) {
    next[l + 1] = next[l] + (static_cast<uint32_t>(perLength[l]) << (kMaxCodeLength - l));
  }
  for (int s = 0; s < n; ++s) {
    int l = c.length[s];
    if (l == 0) continue;
    c.bits[s] = static_cast<uint16_t>(next[l] >> (kMaxCodeLength - l));
    next[l] += uint32_t{1} << (kMaxCodeLength - l);
  }
  return c;
}

void putSymbol(BitWriter& w, const Code& c, int s) { w.put(c.length[s], c.bits[s]); }

// A table of code lengths sent directly: 3 bits each, 7 and above as 111
// followed by one 1 for every step above 7 and a 0. After the entry at
// `special`, 2 bits tell how many of the next three lengths are 0.
void writeLengths(BitWriter& w, const Code& c, int countBits, int special) {
  if (c.single()) {
    w.put(countBits, 0);
    w.put(countBits, static_cast<uint32_t>(c.only));
    return;
  }
  int n = static_cast<int>(c.length.size());
  while (n > 0 && c.length[n - 1] == 0) --n;
  w.put(countBits, static_cast<uint32_t>(n));
  int i = 0;
  while (i < n) {
    int k = c.length[i++];
    if (k <= 6) w.put(3, static_cast<uint32_t>(k));
    else w.put(k - 3, 0xFFFEu);
    if (i == special) {
      while (i < 6 && c.length[i] == 0) ++i;
      w.put(2, static_cast<uint32_t>(i - special));
    }
  }
}

// The literal table's lengths go through the length code: 0 is one zero,
// 1 a run of 3 to 18 zeros, 2 a run of 20 and more, k + 2 the length k.
template <typename Emit>
void walkLiteralLengths(const Code& lit, Emit emit) {
  int n = kLiteralCodes;
  while (n > 0 && lit.length[n - 1] == 0) --n;
  int i = 0;
  while (i < n) {
    int k = lit.length[i++];
    if (k != 0) {
      emit(k + 2, 0, 0);
      continue;
    }
    int run = 1;
    while (i < n && lit.length[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int r = 0; r < run; ++r) emit(0, 0, 0);
    } else if (run <= 18) {
      emit(1, 4, run - 3);
    } else if (run == 19) {
      emit(0, 0, 0);
      emit(1, 4, 15);
    } else {
      emit(2, kLiteralCountBits, run - 20);
    }
  }
}

int distanceCode(uint32_t j) {
  int bits = 0;
  while (j != 0) {
    ++bits;
    j >>= 1;
  }
  return bits;
}

struct Token {
  uint16_t symbol;    // a byte, or 256 + length - 3
  uint16_t distance;  // distance - 1 for a match
};

void writeBlock(BitWriter& w, const std::vector<Token>& tokens) {
  std::vector<uint32_t> litFreq(kLiteralCodes, 0), distFreq(kDistanceCodes, 0);
  for (const Token& t : tokens) {
    litFreq[t.symbol]++;
    if (t.symbol >= 256) distFreq[distanceCode(t.distance)]++;
  }
  Code lit = buildCode(litFreq);
  Code dist = buildCode(distFreq);

  w.put(16, static_cast<uint32_t>(tokens.size()));
  if (lit.single()) {
    w.put(kLengthCountBits, 0);
    w.put(kLengthCountBits, 0);
    w.put(kLiteralCountBits, 0);
    w.put(kLiteralCountBits, static_cast<uint32_t>(lit.only));
  } else {
    std::vector<uint32_t> lenFreq(kLengthCodes, 0);
    walkLiteralLengths(lit, [&](int s, int, int) { lenFreq[s]++; });
    Code len = buildCode(lenFreq);
    writeLengths(w, len, kLengthCountBits, 3);
    int n = kLiteralCodes;
    while (n > 0 && lit.length[n - 1] == 0) --n;
    w.put(kLiteralCountBits, static_cast<uint32_t>(n));
    walkLiteralLengths(lit, [&](int s, int extraBits, int extra) {
      putSymbol(w, len, s);
      w.put(extraBits, static_cast<uint32_t>(extra));
    });
  }
  writeLengths(w, dist, kDistanceCountBits, -1);

  for (const Token& t : tokens) {
    putSymbol(w, lit, t.symbol);
    if (t.symbol < 256) continue;
    int code = distanceCode(t.distance);
    putSymbol(w, dist, code);
    if (code > 1) w.put(code - 1, t.distance);
  }
}

}  // namespace

std::string lh5Compress(std::string_view data) {
  std::string out;
  BitWriter w(&out);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> prev(size, -1);
  auto hashAt = [&](size_t i) {
    return ((uint32_t{p[i]} << 10) ^ (uint32_t{p[i + 1]} << 5) ^ p[i + 2]) & ((1u << kHashBits) - 1);
  };
  auto insert = [&](size_t i) {
    if (i + kMinMatch > size) return;
    uint32_t h = hashAt(i);
    prev[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  };

  std::vector<Token> tokens;
  tokens.reserve(kBlockCodes);
  size_t i = 0;
  while (i < size) {
    size_t bestLength = 0, bestDistance = 0;
    if (i + kMinMatch <= size) {
      size_t limit = std::min(kMaxMatch, size - i);
      int chain = kChainLimit;
      for (int32_t c = head[hashAt(i)]; c >= 0 && i - static_cast<size_t>(c) <= kMaxDistance && chain-- > 0;
           c = prev[c]) {
        const unsigned char* q = p + c;
        if (q[bestLength] != p[i + bestLength]) continue;
        size_t l = 0;
        while (l < limit && q[l] == p[i + l]) ++l;
        if (l > bestLength) {
          bestLength = l;
          bestDistance = i - static_cast<size_t>(c);
          if (l == limit) break;
        }
      }
    }
    if (bestLength >= kMinMatch) {
      tokens.push_back({static_cast<uint16_t>(256 + bestLength - kMinMatch), static_cast<uint16_t>(bestDistance - 1)});
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      tokens.push_back({p[i], 0});
      insert(i);
      ++i;
    }
    if (tokens.size() == kBlockCodes) {
      writeBlock(w, tokens);
      tokens.clear();
    }
  }
  if (!tokens.empty()) writeBlock(w, tokens);
  w.flush();
  return out;
}

}  // namespace kel
