/*
 * Checks the Radiance writer against the files FreeImage writes for the same float bitmaps, at
 * every vector level the machine offers. Test images come from fill callbacks: random runs,
 * gradients, constants, extreme values and a decoded photo. Each image is turned into an RGBF
 * bitmap, and its bytes are compared with FreeImage's. Other tests check float-row conversion
 * against floatToRgbe pixel by pixel, the header lines, every input path (float rows, RGBE rows,
 * descriptor or stdio FILE), refusal of calls out of order, and how a failed write is reported.
 */
#include "hdr/radiance_writer.h"
#include "hdr/float_rgbe_rows.h"
#include "hdr/hdr_test_support.h"
#include "hdr/rgbe_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Fill = std::function<void(int x, int y, FIRGBF& pixel)>;

// Builds a 96-bit RGBF bitmap; the row pointer is cast to FIRGBF so the fill can write pixel x of
// that row in place.
BitmapPtr floatBitmap(int width, int height, const Fill& fill) {
  return makeBitmap(FIT_RGBF, width, height, 96,
                    [&](int x, int y, BYTE* bits) { fill(x, y, reinterpret_cast<FIRGBF*>(bits)[x]); });
}

// Run lengths that exercise the coder's decisions: short runs, runs of exactly four, runs
// around the 127 limit.
int runLength(std::mt19937& rng) {
  // Repeated entries make short runs more likely; 127 and 128 straddle the longest run one count
  // byte can hold, and 300 spans several runs.
  static const int kLengths[] = {1, 1, 1, 2, 2, 3, 3, 4, 5, 8, 126, 127, 128, 130, 300};
  return kLengths[rng() % std::size(kLengths)];
}

// One value per pixel, in runs of random length over a small alphabet.
std::vector<int> runs(size_t count, int alphabet, std::mt19937& rng) {
  std::vector<int> out;
  // Adjacent runs may draw the same value and merge, so actual runs can be longer than any listed
  // length.
  while (out.size() < count) {
    const int value = static_cast<int>(rng() % alphabet);
    out.insert(out.end(), runLength(rng), value);
  }
  // The last run usually overshoots the pixel count and is cut here.
  out.resize(count);
  return out;
}

// Each component plane gets its own runs: mantissas from values in [0.5, 1) per channel, and
// the shared exponent from a power of two per pixel.
Fill runsFill(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  const size_t n = static_cast<size_t>(width) * height;
  // The four sequences sit in shared_ptrs so the returned lambda, copied into each std::function,
  // refers to one set of data without copying millions of ints.
  auto r = std::make_shared<std::vector<int>>(runs(n, 4, rng));
  auto g = std::make_shared<std::vector<int>>(runs(n, 3, rng));
  auto b = std::make_shared<std::vector<int>>(runs(n, 5, rng));
  auto e = std::make_shared<std::vector<int>>(runs(n, 3, rng));
  return [=](int x, int y, FIRGBF& p) {
    const size_t i = static_cast<size_t>(y) * width + x;
    // Each value run has its own alphabet: e in 0..2 gives scale 0.5, 1 or 2. Because every
    // mantissa stays below 1, the scale alone sets the shared exponent. Example: r=2, e=2 gives
    // red 0.75*2 = 1.5.
    const float scale = std::ldexp(1.0f, (*e)[i] - 1);
    p.red = (0.5f + (*r)[i] / 8.0f) * scale;
    p.green = (0.5f + (*g)[i] / 8.0f) * scale;
    // Blue divides by 10 over five values, giving 0.5, 0.6, 0.7, 0.8 or 0.9.
    p.blue = (0.5f + (*b)[i] / 10.0f) * scale;
  };
}

Fill gradientFill(int width, int height) {
  return [=](int x, int y, FIRGBF& p) {
    p.red = static_cast<float>(x) / width;
    p.green = static_cast<float>(y) / height;
    // The modulus 97 keeps blue from lining up with red or green, so neighbouring pixels rarely
    // repeat and the row stays mostly literal.
    p.blue = static_cast<float>((x + y) % 97) / 96.0f;
  };
}

Fill constantFill(float r, float g, float b) {
  return [=](int, int, FIRGBF& p) { p = {r, g, b}; };
}

struct Case {
  const char* name;
  int width, height;
  Fill fill;
};

// The sample photo, decoded and converted to floats by FreeImage.
Fill photoFill(int& width, int& height) {
  ensureFreeImage();
  BitmapPtr photo(FreeImage_Load(FIF_JPEG, QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg", JPEG_ACCURATE));
  // The float copy is held in a shared_ptr captured by the lambda, so it outlives this function
  // while the JPEG is freed at return.
  auto rgbf = std::shared_ptr<FIBITMAP>(FreeImage_ConvertToRGBF(photo.get()), FreeImage_Unload);
  width = static_cast<int>(FreeImage_GetWidth(rgbf.get()));
  height = static_cast<int>(FreeImage_GetHeight(rgbf.get()));
  const int h = height;
  return [rgbf, h](int x, int y, FIRGBF& p) {
    // FreeImage stores scanlines bottom-up, so row y of the fill reads scanline h-1-y.
    p = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(rgbf.get(), h - 1 - y))[x];
  };
}

std::vector<Case> writerCases() {
  std::mt19937 rng(7);
  std::vector<float> wide(3 * 64 * 64);
  // About one value in eleven is zero and one in five of the rest is negative. The others are
  // fractions below 1 scaled across a wide span of powers of two.
  for (float& v : wide) {
    const float sign = rng() % 5 == 0 ? -1.0f : 1.0f;
    v = rng() % 11 == 0
            ? 0.0f
            : sign * std::ldexp(static_cast<float>(rng() % 100000) / 100000.0f, rng() % 220 - 120);
  }
  const auto wideFill = [wide](int x, int y, FIRGBF& p) {
    const size_t i = 3 * (static_cast<size_t>(y) * 64 + x);
    p = {wide[i], wide[i + 1], wide[i + 2]};
  };
  const auto tinyFill = [](int x, int, FIRGBF& p) {
    static const float kValues[] = {0.0f, 1e-33f, 9.9e-33f, 1e-32f, 1.1e-32f, 3e-32f, 1e-20f, 0.5f};
    // Each of the three channels steps through the eight values at a different rate, so a 512-wide
    // row holds every combination once.
    p = {kValues[x % 8], kValues[(x / 8) % 8], kValues[(x / 64) % 8]};
  };
  const auto greyFill = [](int x, int y, FIRGBF& p) {
    // Equal channels make the three mantissa planes identical.
    const float v = static_cast<float>((x + 3 * y) % 256) / 255.0f;
    p = {v, v, v};
  };
  int photoWidth = 0, photoHeight = 0;
  Fill photo = photoFill(photoWidth, photoHeight);
  // The widths include 7 and 8, and 32767 and 32768, so each side of the range where the
  // run-length coder is used gets a case.
  return {
      {"decoded photo", photoWidth, photoHeight, photo},
      {"one pixel", 1, 1, constantFill(0.3f, 0.6f, 0.9f)},
      {"width 7 is flat", 7, 5, gradientFill(7, 5)},
      {"width 8 is coded", 8, 5, runsFill(8, 5, 1)},
      {"width 32767 is coded", 32767, 2, runsFill(32767, 2, 2)},
      {"width 32768 is flat", 32768, 2, gradientFill(32768, 2)},
      {"flat colour", 300, 20, constantFill(0.25f, 0.5f, 0.75f)},
      {"black", 40, 3, constantFill(0.0f, 0.0f, 0.0f)},
      {"runs of every length", 1500, 200, runsFill(1500, 200, 3)},
      {"large gradient", 2048, 600, gradientFill(2048, 600)},
      {"grey", 256, 16, greyFill},
      {"values around 1e-32", 512, 2, tinyFill},
      {"wide range with negatives", 64, 64, wideFill},
  };
}

// At every vector level of the run-length coder.
TEST(RadianceWriter, MatchesFreeImageByteForByte) {
  TempDir dir;
  const BestVectorLevelAfter restore;
  for (const Case& c : writerCases()) {
    const BitmapPtr bitmap = floatBitmap(c.width, c.height, c.fill);
    ASSERT_TRUE(bitmap) << c.name;
    // The FreeImage bytes are made once per case and reused for every vector level.
    const std::string expected = freeImageHdr(bitmap.get(), dir);
    ASSERT_FALSE(expected.empty()) << c.name;
    for (VectorLevel level : availableVectorLevels()) {
      ASSERT_TRUE(setVectorLevel(level));
      bool ok = false;
      const std::string actual = writtenBytes(
          dir, [&](RadianceWriter& w) { return writeBitmapRadiance(bitmap.get(), w); }, &ok);
      EXPECT_TRUE(ok) << c.name;
      // Sizes are compared first so a length difference shows up readably; the full comparison
      // uses EXPECT_TRUE to keep gtest from printing whole files.
      EXPECT_EQ(actual.size(), expected.size()) << c.name;
      EXPECT_TRUE(actual == expected) << c.name << ", level " << static_cast<int>(level);
    }
  }
}

// The coder looks at 16, 32 and 64 bytes at a time and copies literals 64 at a time: every
// width around those steps, with runs that cross them, at every vector level.
TEST(RadianceWriter, EveryShortWidthMatchesFreeImage) {
  TempDir dir;
  const BestVectorLevelAfter restore;
  // The seed follows the width, so each width gets different runs.
  for (int width = 8; width <= 200; ++width) {
    const BitmapPtr bitmap = floatBitmap(width, 3, runsFill(width, 3, static_cast<unsigned>(width)));
    ASSERT_TRUE(bitmap) << width;
    const std::string expected = freeImageHdr(bitmap.get(), dir);
    for (VectorLevel level : availableVectorLevels()) {
      ASSERT_TRUE(setVectorLevel(level));
      const std::string actual =
          writtenBytes(dir, [&](RadianceWriter& w) { return writeBitmapRadiance(bitmap.get(), w); });
      EXPECT_TRUE(actual == expected) << "width " << width << ", level " << static_cast<int>(level);
    }
  }
}

// Rows of floats to RGBE at every vector level: the bytes of floatToRgbe pixel by pixel, also
// for NaN, infinities, the largest floats, negatives and values around the black limit, at
// every place of an eight-pixel group and in the tail.
TEST(RadianceWriter, FloatRowsGiveFloatToRgbePixelByPixel) {
  const BestVectorLevelAfter restore;
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                           inf,
                           -inf,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           1.7e38f,
                           0.0f,
                           -0.0f,
                           1e-32f,
                           9.9e-33f,
                           std::nextafter(1e-32f, 1.0f),
                           std::numeric_limits<float>::denorm_min(),
                           1.0f,
                           0.99999994f,
                           255.9f,
                           -3.5f,
                           1e-20f};
  std::mt19937 rng(11);
  // 1003 is 125 groups of eight plus three, so the tail path runs.
  const int width = 1003;
  std::vector<float> rgb(3 * width);
  for (int round = 0; round < 40; ++round) {
    for (float& v : rgb) {
      // About one value in nine comes from the special list; the rest are random fractions over a
      // wide exponent range, some negative.
      if (rng() % 9 == 0) {
        v = special[rng() % std::size(special)];
      } else {
        const float sign = rng() % 7 == 0 ? -1.0f : 1.0f;
        v = sign *
            std::ldexp(static_cast<float>(rng() % 1000000) / 1000000.0f, static_cast<int>(rng() % 250) - 125);
      }
    }
    std::vector<uint8_t> expected(4 * width);
    for (int x = 0; x < width; ++x) {
      const Rgbe p = floatToRgbe(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
      // The expected bytes are laid out as four planes of width bytes, red, green, blue, then
      // exponent, matching what floatRowToRgbe writes.
      expected[x] = p.r, expected[width + x] = p.g, expected[2 * width + x] = p.b,
      expected[3 * width + x] = p.e;
    }
    for (VectorLevel level : availableVectorLevels()) {
      ASSERT_TRUE(setVectorLevel(level));
      // Shorter widths reuse the same first pixels: 8 is one whole group, 7 only a tail, 17 two
      // groups and one pixel.
      for (const int w : {width, 8, 7, 17}) {
        // Planes start as 0xaa so any byte written past w shows up, since the plane stride stays
        // width.
        std::vector<uint8_t> planes(4 * width, 0xaa);
        floatRowToRgbe(
            rgb.data(), w,
            {planes.data(), planes.data() + width, planes.data() + 2 * width, planes.data() + 3 * width});
        for (int c = 0; c < 4; ++c)
          for (int x = 0; x < width; ++x) {
            // Pixels at or beyond w must still hold the fill byte.
            const uint8_t want = x < w ? expected[c * width + x] : 0xaa;
            ASSERT_EQ(planes[c * width + x], want)
                << "round " << round << ", width " << w << ", pixel " << x << ", plane " << c << ", level "
                << static_cast<int>(level) << ": " << rgb[3 * x] << " " << rgb[3 * x + 1] << " "
                << rgb[3 * x + 2];
          }
      }
    }
  }
}

TEST(RadianceWriter, HeaderFieldByField) {
  TempDir dir;
  const BitmapPtr bitmap = floatBitmap(5, 3, constantFill(1, 1, 1));
  const std::string file = freeImageHdr(bitmap.get(), dir);
  std::istringstream in(file);
  std::vector<std::string> lines;
  // Only the first seven lines are read, since the pixel bytes after the header are not text.
  for (std::string line; lines.size() < 7 && std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> expected = {"#?RADIANCE",
                                             std::string("# Made with FreeImage ") + FreeImage_GetVersion(),
                                             "FORMAT=32-bit_rle_rgbe",
                                             "GAMMA=1",
                                             "EXPOSURE=1",
                                             "",
                                             "-Y 3 +X 5"};
  EXPECT_EQ(lines, expected);
  const std::string header = radianceHeader(5, 3);
  EXPECT_EQ(file.substr(0, header.size()), header);
  // At width 5 no run-length coding applies, so the body is exactly four bytes per pixel.
  EXPECT_EQ(file.size(), header.size() + 5 * 3 * 4);  // width 5: flat pixels
}

TEST(RadianceWriter, EveryInputFormGivesTheSameFile) {
  TempDir dir;
  const int width = 300, height = 9;
  const BitmapPtr bitmap = floatBitmap(width, height, runsFill(width, height, 4));
  std::vector<float> rgb;
  std::vector<Rgbe> pixels;
  for (int y = 0; y < height; ++y) {
    // Rows are gathered top-down from the bottom-up scanlines, in the order the writer expects.
    const auto* row = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(bitmap.get(), height - 1 - y));
    for (int x = 0; x < width; ++x) {
      rgb.insert(rgb.end(), {row[x].red, row[x].green, row[x].blue});
      pixels.push_back(floatToRgbe(row[x].red, row[x].green, row[x].blue));
    }
  }
  const std::string expected = freeImageHdr(bitmap.get(), dir);
  const auto floats = [&](RadianceWriter& w) {
    // The rows are split into two calls of 4 and height-4 rows; the second starts 4*3*width floats
    // in. The output must not change when rows arrive in several calls.
    return w.begin(width, height) && w.writeFloatRows(rgb.data(), 4) &&
           w.writeFloatRows(rgb.data() + 4 * 3 * width, height - 4) && w.finish();
  };
  const auto rgbes = [&](RadianceWriter& w) {
    return w.begin(width, height) && w.writeRows(pixels.data(), height) && w.finish();
  };
  EXPECT_TRUE(writtenBytes(dir, floats) == expected);
  EXPECT_TRUE(writtenBytes(dir, rgbes) == expected);

  const std::string path = dir.path("stdio.hdr");
  // The same writer is also run on a stdio FILE; the file is read back only after fclose has
  // flushed it.
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  RadianceWriter writer(file);
  EXPECT_TRUE(rgbes(writer));
  std::fclose(file);
  EXPECT_TRUE(readFile(path) == expected);
}

TEST(RadianceWriter, RefusesMisuse) {
  TempDir dir;
  const std::vector<Rgbe> row(10, Rgbe{128, 128, 128, 129});
  struct Misuse {
    const char* name;
    std::function<bool(RadianceWriter&)> body;
  };
  const Misuse cases[] = {
      {"zero width", [](RadianceWriter& w) { return w.begin(0, 5); }},
      {"negative height", [](RadianceWriter& w) { return w.begin(5, -1); }},
      {"rows before begin", [&](RadianceWriter& w) { return w.writeRows(row.data(), 1); }},
      {"begin twice", [](RadianceWriter& w) { return w.begin(10, 2) && w.begin(10, 2); }},
      {"a row missing",
       [&](RadianceWriter& w) { return w.begin(10, 2) && w.writeRows(row.data(), 1) && w.finish(); }},
      {"a row too many",
       [&](RadianceWriter& w) {
         // One row is allowed for height 1, so the second writeRows must fail.
         return w.begin(10, 1) && w.writeRows(row.data(), 1) && w.writeRows(row.data(), 1);
       }},
  };
  for (const Misuse& m : cases) {
    // ok starts true, so each case passes only if writtenBytes reports the body as having returned
    // false.
    bool ok = true;
    writtenBytes(dir, m.body, &ok);
    EXPECT_FALSE(ok) << m.name;
  }
}

TEST(RadianceWriter, ReportsAFailedWrite) {
  TempDir dir;
  const std::string path = dir.path("readonly.hdr");
  writeFile(path, "");
  // The descriptor is opened read-only, so the first write fails with EBADF.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RadianceWriter writer(fd);
  const std::vector<Rgbe> row(10, Rgbe{128, 128, 128, 129});
  const bool ok = writer.begin(10, 1) && writer.writeRows(row.data(), 1) && writer.finish();
  ::close(fd);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.writeError(), EBADF);
  // Once failed, the writer refuses further rows.
  EXPECT_FALSE(writer.writeRows(row.data(), 1));
}

}  // namespace
