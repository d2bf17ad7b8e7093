/*
 * Checks the 8-bit-to-RGBE conversions against floatToRgbe of each byte over 255. Every 8-bit
 * colour goes through the single-pixel, RGB-row and RGBX-row paths at every vector level. Palette,
 * 24-bit and 32-bit FreeImage bitmaps built here are written with writeBitmapRadiance, and the
 * bytes must equal FreeImage's file for the same bitmap converted to RGBF. Other bitmap types, a
 * pixel-less JPEG and null are refused, with nothing written.
 */
#include "hdr/rgbe_rows.h"
#include "hdr/hdr_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Every colour through every 8-bit road at every vector level: single pixels, RGB rows and
// RGBX rows (whose vector code handles 16 or 32 pixels at a time; the odd row width leaves a
// tail).
TEST(RgbeRows, EveryEightBitColourFollowsTheFloatRule) {
  // Pixel x carries green x>>8 and blue x&255, so one row covers all 65536 green-blue pairs. The
  // extra 7 pixels wrap to green 0 and leave a 7-pixel tail after the 16- or 32-pixel blocks,
  // since 65543 mod 32 is 7.
  constexpr int kWidth = 256 * 256 + 7;
  // The fourth byte of each RGBX pixel is never written and stays 0xee, so a converter that reads
  // it would show up as a mismatch.
  std::vector<uint8_t> rgb(3 * kWidth), rgbx(4 * kWidth, 0xee);
  std::vector<uint8_t> planes[2];
  for (auto& p : planes) p.assign(4 * kWidth, 0);
  const auto view = [](std::vector<uint8_t>& p) {
    return RgbePlanes{p.data(), p.data() + kWidth, p.data() + 2 * kWidth, p.data() + 3 * kWidth};
  };
  // The float rule for every colour, kept as the table the others are held to.
  std::vector<Rgbe> rule(256 * static_cast<size_t>(kWidth));
  // The table takes 256*65543 entries; it is built once and shared by every vector level.
  for (int r = 0; r < 256; ++r) {
    for (int x = 0; x < kWidth; ++x) {
      rule[static_cast<size_t>(r) * kWidth + x] =
          floatToRgbe(r / 255.0f, ((x >> 8) & 255) / 255.0f, (x & 255) / 255.0f);
    }
  }
  const BestVectorLevelAfter restore;
  for (VectorLevel level : availableVectorLevels()) {
    ASSERT_TRUE(setVectorLevel(level));
    int mismatches = 0;
    for (int r = 0; r < 256; ++r) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t c[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)};
        std::copy(c, c + 3, &rgb[3 * x]);
        std::copy(c, c + 3, &rgbx[4 * x]);
      }
      rgbRowToRgbe(rgb.data(), kWidth, view(planes[0]));
      rgbxRowToRgbe(rgbx.data(), kWidth, view(planes[1]));
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* c = &rgb[3 * x];
        const Rgbe expected = rule[static_cast<size_t>(r) * kWidth + x];
        // A colour counts as matching only if the single-pixel result and both row results all
        // equal the rule.
        bool same = rgbeFromBytes(c[0], c[1], c[2]) == expected;
        for (auto& p : planes) {
          const RgbePlanes v = view(p);
          same = same && Rgbe{v.r[x], v.g[x], v.b[x], v.e[x]} == expected;
        }
        // Only the first four mismatches are reported, to keep the output short for a broken
        // level.
        if (!same && ++mismatches < 5) {
          ADD_FAILURE() << "level " << static_cast<int>(level) << ": " << int(c[0]) << " " << int(c[1]) << " "
                        << int(c[2]);
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "level " << static_cast<int>(level);
  }
}

void setPalette(FIBITMAP* bitmap, const std::function<RGBQUAD(unsigned)>& colour) {
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // Every palette slot the bitmap uses is filled, which is 2^bpp entries for these indexed
  // bitmaps.
  for (unsigned i = 0; i < FreeImage_GetColorsUsed(bitmap); ++i) palette[i] = colour(i);
}

RGBQUAD grey(unsigned v) { return {static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0}; }

// An index image: index(x, y) packed at the bitmap's depth.
BitmapPtr indexBitmap(int width, int height, int bpp, const std::function<unsigned(int, int)>& index) {
  return makeBitmap(FIT_BITMAP, width, height, bpp, [&](int x, int y, BYTE* bits) {
    const unsigned i = index(x, y);
    if (bpp == 8) {
      bits[x] = static_cast<BYTE>(i);
    } else if (bpp == 4) {
      // Two indices share a byte, even x in the high nibble. The other nibble is masked and kept,
      // so the neighbour's index survives.
      bits[x / 2] =
          static_cast<BYTE>((x % 2 == 0) ? (bits[x / 2] & 0x0f) | (i << 4) : (bits[x / 2] & 0xf0) | i);
    } else {
      // One bit per pixel with the leftmost pixel in the top bit; any nonzero index sets the bit.
      const BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
      bits[x / 8] = static_cast<BYTE>(i != 0 ? bits[x / 8] | mask : bits[x / 8] & ~mask);
    }
  });
}

BitmapPtr colourBitmap(int width, int height, int bpp, const std::function<RGBQUAD(int, int)>& colour) {
  return makeBitmap(FIT_BITMAP, width, height, bpp, [&](int x, int y, BYTE* bits) {
    const RGBQUAD c = colour(x, y);
    // FI_RGBA_* offsets give the platform's channel order inside each 3- or 4-byte pixel.
    BYTE* p = bits + x * (bpp / 8);
    p[FI_RGBA_RED] = c.rgbRed;
    p[FI_RGBA_GREEN] = c.rgbGreen;
    p[FI_RGBA_BLUE] = c.rgbBlue;
    if (bpp == 32) p[FI_RGBA_ALPHA] = c.rgbReserved;
  });
}

struct Case {
  const char* name;
  std::function<BitmapPtr()> make;
};

std::vector<Case> bitmapCases() {
  const auto noise = [](unsigned seed) {
    // The generator is shared by copies of the lambda, so the colours depend on the order in which
    // makeBitmap visits pixels.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](int, int) {
      const unsigned v = (*rng)();
      return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                     static_cast<BYTE>(v >> 24)};
    };
  };
  const auto randomPalette = [](unsigned seed) {
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](unsigned) {
      const unsigned v = (*rng)();
      return RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), 0};
    };
  };
  return {
      // Red and green cover every pair (largest channel, other channel).
      {"24-bit, every pair of samples",
       [] {
         return colourBitmap(256, 256, 24, [](int x, int y) {
           return RGBQUAD{static_cast<BYTE>((x * 7 + y * 13) & 255), static_cast<BYTE>(y),
                          static_cast<BYTE>(x), 0};
         });
       }},
      {"24-bit noise", [=] { return colourBitmap(1001, 97, 24, noise(1)); }},
      {"32-bit noise, alpha ignored", [=] { return colourBitmap(333, 50, 32, noise(2)); }},
      {"8-bit grey ramp",
       [] {
         BitmapPtr b =
             indexBitmap(300, 40, 8, [](int x, int y) { return static_cast<unsigned>(x * 3 + y) & 255; });
         setPalette(b.get(), grey);
         return b;
       }},
      {"8-bit inverted ramp",
       [] {
         BitmapPtr b = indexBitmap(256, 8, 8, [](int x, int) { return static_cast<unsigned>(x); });
         setPalette(b.get(), [](unsigned i) { return grey(255 - i); });
         return b;
       }},
      {"8-bit colour palette",
       [=] {
         BitmapPtr b =
             indexBitmap(256, 30, 8, [](int x, int y) { return static_cast<unsigned>(x ^ y) & 255; });
         setPalette(b.get(), randomPalette(3));
         return b;
       }},
      {"4-bit palette, odd width",
       [=] {
         BitmapPtr b = indexBitmap(37, 20, 4, [](int x, int y) { return static_cast<unsigned>(x + y) % 16; });
         setPalette(b.get(), randomPalette(4));
         return b;
       }},
      {"1-bit black and white, odd width",
       [] {
         BitmapPtr b =
             indexBitmap(45, 20, 1, [](int x, int y) { return static_cast<unsigned>((x / 3 + y) % 2); });
         // Index 0 maps to black and index 1 to white.
         setPalette(b.get(), [](unsigned i) { return grey(i * 255); });
         return b;
       }},
      {"1-bit two colours",
       [=] {
         BitmapPtr b = indexBitmap(19, 5, 1, [](int x, int y) { return static_cast<unsigned>((x * y) % 2); });
         setPalette(b.get(), randomPalette(5));
         return b;
       }},
  };
}

TEST(RgbeRows, BitmapsMatchConvertToRgbfAndFreeImageSave) {
  TempDir dir;
  for (const Case& c : bitmapCases()) {
    const BitmapPtr bitmap = c.make();
    ASSERT_TRUE(bitmap) << c.name;
    ASSERT_TRUE(canWriteBitmapRadiance(bitmap.get())) << c.name;
    const std::string expected = freeImageHdrOfConverted(bitmap.get(), dir);
    ASSERT_FALSE(expected.empty()) << c.name;
    bool ok = false;
    const std::string actual = writtenBytes(
        dir, [&](RadianceWriter& w) { return writeBitmapRadiance(bitmap.get(), w); }, &ok);
    EXPECT_TRUE(ok) << c.name;
    EXPECT_TRUE(actual == expected) << c.name;
  }
}

TEST(RgbeRows, OtherBitmapsAreLeftToFreeImage) {
  TempDir dir;
  ensureFreeImage();
  // These are a 16-bit standard bitmap, a 16-bit integer image, a float RGBA image and a JPEG
  // loaded without pixels.
  const BitmapPtr bitmaps[] = {
      BitmapPtr(FreeImage_AllocateT(FIT_BITMAP, 4, 4, 16)),
      BitmapPtr(FreeImage_AllocateT(FIT_UINT16, 4, 4, 16)),
      BitmapPtr(FreeImage_AllocateT(FIT_RGBAF, 4, 4, 128)),
      BitmapPtr(FreeImage_Load(FIF_JPEG, QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg", FIF_LOAD_NOPIXELS))};
  for (const BitmapPtr& b : bitmaps) {
    EXPECT_FALSE(canWriteBitmapRadiance(b.get()));
    bool ok = true;
    // Refused bitmaps must leave the output empty, not just return false.
    EXPECT_EQ(writtenBytes(
                  dir, [&](RadianceWriter& w) { return writeBitmapRadiance(b.get(), w); }, &ok),
              "");
    EXPECT_FALSE(ok);
  }
  EXPECT_FALSE(canWriteBitmapRadiance(nullptr));
}

}  // namespace
