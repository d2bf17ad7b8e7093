#include "hdr/run_length.h"
#include "hdr/hdr_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The classic encoder's loop, written out plainly: from cur, step over stretches of equal
// bytes (at most 127) until one of four or more is found; a lone stretch of two or three right
// before it becomes a run code; the bytes before it go out in literal blocks of at most 128.
std::vector<uint8_t> classicCode(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> out;
  const size_t n = d.size();
  size_t cur = 0;
  while (cur < n) {
    size_t begin = cur, run = 0, previous = 0;
    while (run < 4 && begin < n) {
      begin += run;
      previous = run;
      run = 1;
      while (begin + run < n && run < 127 && d[begin] == d[begin + run]) ++run;
    }
    if (previous > 1 && previous == begin - cur) {
      out.push_back(static_cast<uint8_t>(128 + previous));
      out.push_back(d[cur]);
      cur = begin;
    }
    while (cur < begin) {
      const size_t count = std::min<size_t>(begin - cur, 128);
      out.push_back(static_cast<uint8_t>(count));
      out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(cur),
                 d.begin() + static_cast<std::ptrdiff_t>(cur + count));
      cur += count;
    }
    if (run >= 4) {
      out.push_back(static_cast<uint8_t>(128 + run));
      out.push_back(d[begin]);
      cur += run;
    }
  }
  return out;
}

// Stretches of random length over a small alphabet; the lengths hit the coder's limits.
std::vector<uint8_t> stretches(size_t n, const std::vector<int>& lengths, int alphabet, std::mt19937& rng) {
  std::vector<uint8_t> d;
  while (d.size() < n) {
    const auto value = static_cast<uint8_t>(rng() % static_cast<unsigned>(alphabet));
    d.insert(d.end(), static_cast<size_t>(lengths[rng() % lengths.size()]), value);
  }
  d.resize(n);
  return d;
}

struct Case {
  const char* name;
  std::function<std::vector<uint8_t>(size_t n, std::mt19937& rng)> make;
};

const Case kCases[] = {
    {"noise", [](size_t n, std::mt19937& rng) { return stretches(n, {1}, 256, rng); }},
    {"short stretches",
     [](size_t n, std::mt19937& rng) {
       return stretches(n, {1, 1, 2, 3, 4, 5}, 3, rng);
     }},
    {"around the limits",
     [](size_t n, std::mt19937& rng) {
       return stretches(n, {1, 2, 3, 4, 63, 64, 65, 126, 127, 128, 129, 130, 131, 254, 255, 300}, 4, rng);
     }},
    {"literal stretches over 128",
     [](size_t n, std::mt19937& rng) {
       std::vector<uint8_t> d = stretches(n, {1}, 256, rng);
       for (size_t i = 150; i + 6 < n; i += 200)
         std::fill_n(d.begin() + static_cast<std::ptrdiff_t>(i), 5, 7);
       return d;
     }},
    {"one value", [](size_t n, std::mt19937&) { return std::vector<uint8_t>(n, 9); }},
    {"two or three before runs and at the end",
     [](size_t n, std::mt19937& rng) {
       return stretches(n, {2, 3, 4, 2, 3, 1}, 2, rng);
     }},
};

// Every width up to 300 and the widest, each case, at every vector level: the same bytes as
// the classic loop, and nothing written past the bound.
TEST(RunLength, SameCodeAsTheClassicEncoderAtEveryLevel) {
  const BestVectorLevelAfter restore;
  std::vector<size_t> widths;
  for (size_t n = 1; n <= 300; ++n) widths.push_back(n);
  for (size_t n : {1000u, 4097u, 6000u, 32766u, 32767u}) widths.push_back(n);
  for (const Case& c : kCases) {
    std::mt19937 rng(7);
    for (size_t n : widths) {
      const std::vector<uint8_t> d = c.make(n, rng);
      const std::vector<uint8_t> expected = classicCode(d);
      for (VectorLevel level : availableVectorLevels()) {
        ASSERT_TRUE(setVectorLevel(level));
        constexpr uint8_t kGuard = 0xa5;
        std::vector<uint8_t> out(runLengthBound(n) + 16, kGuard);
        uint8_t* end = encodeRunLength(d.data(), n, out.data());
        const std::vector<uint8_t> actual(out.data(), end);
        ASSERT_EQ(actual, expected) << c.name << ", width " << n << ", level " << static_cast<int>(level);
        EXPECT_TRUE(std::all_of(out.end() - 16, out.end(), [](uint8_t b) { return b == kGuard; }))
            << c.name << ", width " << n;
      }
    }
  }
}

}  // namespace
