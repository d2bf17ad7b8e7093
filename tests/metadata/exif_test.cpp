// The bounded Exif reader: both byte orders, every field, and damaged blocks that must neither
// read outside their bytes nor stop the fields that are sound.
#include "metadata/exif.h"
#include "metadata/jpeg_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes TIFF structures in one byte order.
struct TiffWriter {
  // Chooses the byte order for every number written; the two-letter mark in the header follows it
  // too.
  bool little;
  Bytes bytes;

  // Only the low 16 bits of v are written, so callers must pass values below 0x10000.
  void u16(unsigned v) {
    if (little) {
      bytes.push_back(v & 0xff);
      bytes.push_back((v >> 8) & 0xff);
    } else {
      bytes.push_back((v >> 8) & 0xff);
      bytes.push_back(v & 0xff);
    }
  }
  // Orders the two halves as well as their bytes, so 0x11223344 comes out as 44 33 22 11
  // little-endian and as 11 22 33 44 big-endian.
  void u32(uint32_t v) {
    if (little) {
      u16(v & 0xffff);
      u16(v >> 16);
    } else {
      u16(v >> 16);
      u16(v & 0xffff);
    }
  }
  // The default of 8 places IFD0 right after the eight header bytes: the two mark bytes, the 42
  // and this four-byte offset.
  void header(uint32_t firstDirectory = 8) {
    bytes.push_back(little ? 'I' : 'M');
    bytes.push_back(little ? 'I' : 'M');
    u16(42);
    u32(firstDirectory);
  }
  // One 12-byte directory entry: tag, type, count, and a value field that holds either the value
  // itself or an offset to it.
  void entry(unsigned tag, unsigned type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    u32(value);
  }
  // A SHORT entry keeps its value in the first two bytes of the field.
  void shortEntry(unsigned tag, unsigned value) {
    u16(tag);
    u16(3);
    u32(1);
    // u16 writes the value in the block's own order, so the two value bytes read back correctly in
    // both orders; two zero bytes pad the field.
    u16(value);
    u16(0);
  }
  // Encodes v through a scratch writer with the same order and copies its four bytes over position
  // at, which requires at + 4 <= bytes.size().
  void patch32(size_t at, uint32_t v) {
    TiffWriter w{little, {}};
    w.u32(v);
    std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + static_cast<long>(at));
  }
};

// A full block: IFD0 (orientation, Exif pointer), the Exif directory with every field, and
// the values that do not fit in their entries after it.
Bytes fullBlock(bool little, unsigned orientation = 6) {
  TiffWriter w{little, {}};
  w.header();
  // Layout that the offsets in later tests rely on: IFD0's count is at 8, its entries at 10 and
  // 22, the next-directory link at 34, so the Exif directory starts at 38 = 8 + 2 + 24 + 4.
  w.u16(2);
  w.shortEntry(0x0112, orientation);
  w.entry(0x8769, 4, 1, 8 + 2 + 24 + 4);  // the Exif directory follows IFD0
  w.u32(0);
  const uint32_t exif = static_cast<uint32_t>(w.bytes.size());
  const unsigned entries = 6;
  // The values start after the count, six 12-byte entries and the link: 38 + 2 + 72 + 4 = 116. The
  // two RATIONALs sit at 116 and 124, the SRATIONAL at 132, and the 20-byte date at 140; the block
  // ends at 160.
  const uint32_t values = exif + 2 + 12 * entries + 4;
  w.u16(entries);
  w.entry(0x829A, 5, 1, values);        // exposure time 1/250
  w.entry(0x829D, 5, 1, values + 8);    // f/5.6
  w.shortEntry(0x8827, 400);            // ISO 400
  w.entry(0x9204, 10, 1, values + 16);  // -2/3 EV
  w.entry(0x9003, 2, 20, values + 24);  // date and time
  w.entry(0x9291, 2, 3, 0);             // "42\0" in place
  // A count of 3 fits the four-byte value field, so the text lives inside the entry. Its bytes are
  // set directly, which reads the same in both byte orders.
  w.bytes[w.bytes.size() - 4] = '4';
  w.bytes[w.bytes.size() - 3] = '2';
  // Ends the Exif directory with no next directory.
  w.u32(0);
  w.u32(1);
  w.u32(250);
  w.u32(56);
  w.u32(10);
  // The signed numerator −2 is stored as its two's complement.
  w.u32(static_cast<uint32_t>(-2));
  w.u32(3);
  const char date[] = "2024:06:01 12:34:56";
  // sizeof date includes the terminating zero, giving the 20 bytes that the entry's count
  // promises.
  w.bytes.insert(w.bytes.end(), date, date + sizeof date);
  return w.bytes;
}

bool parse(const Bytes& b, ExifData& out) { return parseExifBlock(b.data(), b.size(), out); }

TEST(ExifBlock, ReadsEveryFieldInBothByteOrders) {
  for (const bool little : {true, false}) {
    ExifData exif;
    ASSERT_TRUE(parse(fullBlock(little), exif)) << little;
    EXPECT_EQ(exif.orientation, 6) << little;
    ASSERT_TRUE(exif.exposureTime) << little;
    EXPECT_DOUBLE_EQ(*exif.exposureTime, 1.0 / 250) << little;
    ASSERT_TRUE(exif.fNumber) << little;
    EXPECT_DOUBLE_EQ(*exif.fNumber, 5.6) << little;
    ASSERT_TRUE(exif.isoSpeed) << little;
    EXPECT_DOUBLE_EQ(*exif.isoSpeed, 400) << little;
    ASSERT_TRUE(exif.exposureBias) << little;
    EXPECT_DOUBLE_EQ(*exif.exposureBias, -2.0 / 3) << little;
    EXPECT_EQ(exif.dateTimeOriginal, "2024:06:01 12:34:56") << little;
    EXPECT_EQ(exif.subSecTimeOriginal, "42") << little;
  }
}

TEST(ExifBlock, OrientationOutsideOneToEightIsUpright) {
  // 0 and values above 8 must fall back to 1 while the rest of the block still parses, as the
  // exposure time shows.
  for (const unsigned value : {0u, 9u, 0xffffu}) {
    ExifData exif;
    ASSERT_TRUE(parse(fullBlock(true, value), exif));
    EXPECT_EQ(exif.orientation, 1) << value;
    EXPECT_TRUE(exif.exposureTime) << value;
  }
  // Every value from 1 to 8 is kept; here the check uses the big-endian order.
  for (unsigned value = 1; value <= 8; ++value) {
    ExifData exif;
    ASSERT_TRUE(parse(fullBlock(false, value), exif));
    EXPECT_EQ(exif.orientation, static_cast<int>(value));
  }
}

TEST(ExifBlock, WhatIsNotExifIsRefused) {
  const std::vector<Bytes> cases = {
      {},
      {'I', 'I', 42, 0, 8, 0, 0},     // too short
      {'I', 'M', 42, 0, 8, 0, 0, 0},  // mixed byte order mark
      {'I', 'I', 43, 0, 8, 0, 0, 0},  // not 42
      {'M', 'M', 42, 0, 0, 0, 0, 8},  // 42 in the wrong byte order
  };
  for (const Bytes& b : cases) {
    ExifData exif;
    // A preset value shows that the reader resets the record even when it refuses the block.
    exif.orientation = 5;
    EXPECT_FALSE(parse(b, exif)) << b.size();
    EXPECT_EQ(exif.orientation, 1);
  }
  ExifData none;
  EXPECT_FALSE(parseExifBlock(nullptr, 100, none));
}

TEST(ExifBlock, NonsenseValuesStayUnset) {
  TiffWriter w{true, {}};
  w.header();
  w.u16(1);
  w.entry(0x8769, 4, 1, 8 + 2 + 12 + 4);
  w.u32(0);
  // With only one IFD0 entry, the Exif directory starts at 26 and the values at 26 + 2 + 72 + 4 =
  // 104.
  const uint32_t values = static_cast<uint32_t>(w.bytes.size()) + 2 + 12 * 6 + 4;
  w.u16(6);
  w.entry(0x829A, 5, 1, values);        // 0/1 s
  w.entry(0x829D, 5, 1, values + 8);    // 28/0
  w.shortEntry(0x8827, 0);              // ISO 0
  w.entry(0x9204, 10, 1, values + 16);  // 1/-3
  w.entry(0x9003, 2, 20, values + 24);  // not a date
  w.entry(0x9291, 7, 3, 0x00003234);    // sub-seconds of the wrong type
  w.u32(0);
  // Pairs in entry order: exposure 0/1 (zero seconds), f-number 28/0 (zero denominator), and bias
  // 1/−3 (negative denominator). Each must stay unset while the block as a whole still parses.
  for (const uint32_t v : {0u, 1u, 28u, 0u, 1u, static_cast<uint32_t>(-3)}) w.u32(v);
  const char notDate[] = "2024-06-01 12:34:56";
  w.bytes.insert(w.bytes.end(), notDate, notDate + sizeof notDate);
  ExifData exif;
  ASSERT_TRUE(parse(w.bytes, exif));
  EXPECT_FALSE(exif.exposureTime);
  EXPECT_FALSE(exif.fNumber);
  EXPECT_FALSE(exif.isoSpeed);
  EXPECT_FALSE(exif.exposureBias);
  EXPECT_TRUE(exif.dateTimeOriginal.empty());
  EXPECT_TRUE(exif.subSecTimeOriginal.empty());
}

// Each damage to a sound block, and what must survive it.
TEST(ExifBlock, DamagedBlocksLeaveTheirPartsAtDefaults) {
  // Each case gives the orientation and the exposure-time presence that must remain; an
  // orientation of 1 means IFD0 itself was lost.
  struct Case {
    const char* name;
    Bytes bytes;
    int orientation;
    bool exposure;
  };
  std::vector<Case> cases;
  {
    Bytes b = fullBlock(true);
    // In little-endian, 0x88 then 0x13 is 0x1388 = 5000 entries, which is 60000 bytes of entries
    // in a 160-byte block.
    b[8] = 0x88;  // IFD0 claims 5000 entries
    b[9] = 0x13;
    cases.push_back({"IFD0 count beyond the end", b, 1, false});
  }
  {
    TiffWriter w{false, fullBlock(false)};
    // Offset 4 is the first-directory field, and 0xfffffff0 plus any directory size wraps a 32-bit
    // sum.
    w.patch32(4, 0xfffffff0);
    cases.push_back({"IFD0 offset beyond the end", w.bytes, 1, false});
  }
  {
    TiffWriter w{true, fullBlock(true)};
    // 8 + 2 + 12 + 8 = 30 is the value field of IFD0's second entry, the Exif pointer. Pointing it
    // at the last byte leaves no room for a directory count, so only IFD0's orientation survives.
    w.patch32(8 + 2 + 12 + 8, static_cast<uint32_t>(w.bytes.size()) - 1);
    cases.push_back({"Exif pointer at the last byte", w.bytes, 6, false});
  }
  {
    TiffWriter w{true, fullBlock(true)};
    // Pointing back at IFD0 makes the Exif step find IFD0's own entries, none of which is an
    // exposure time, and the parse must still return.
    w.patch32(8 + 2 + 12 + 8, 8);
    cases.push_back({"Exif pointer back to IFD0", w.bytes, 6, false});
  }
  {
    TiffWriter w{true, fullBlock(true)};
    const size_t exif = 8 + 2 + 24 + 4;
    // exif + 2 + 8 = 48 is the value field of the first Exif entry, the exposure time.
    w.patch32(exif + 2 + 8, 0xfffffffc);  // exposure time's value far outside
    cases.push_back({"value offset out of range", w.bytes, 6, false});
  }
  {
    TiffWriter w{false, fullBlock(false)};
    const size_t exif = 8 + 2 + 24 + 4;
    // exif + 2 + 4 = 44 is that entry's count. A RATIONAL takes 8 bytes, and 0x40000000 × 8 =
    // 2^33, which wraps to 0 in 32 bits, so a size check done in 32 bits would pass.
    w.patch32(exif + 2 + 4, 0x40000000);  // exposure time count so large that bytes overflow 32 bits
    cases.push_back({"count times size overflows", w.bytes, 6, false});
  }
  {
    Bytes b = fullBlock(true);
    // The 76 bytes keep the Exif count and three entries. The exposure-time entry survives, but
    // its value at 116 is cut off.
    b.resize(8 + 2 + 24 + 4 + 2 + 12 * 3);  // cut inside the Exif directory
    cases.push_back({"block cut short", b, 6, false});
  }
  for (const Case& c : cases) {
    ExifData exif;
    // Damage inside a well-formed header never turns the result false; it only leaves the affected
    // fields unset.
    EXPECT_TRUE(parse(c.bytes, exif)) << c.name;
    EXPECT_EQ(exif.orientation, c.orientation) << c.name;
    EXPECT_EQ(exif.exposureTime.has_value(), c.exposure) << c.name;
  }
}

// Every prefix of a sound block parses without reading beyond it (the sanitizer build checks
// the reads): a copy of exactly that length is handed in.
TEST(ExifBlock, EveryPrefixStaysInside) {
  for (const bool little : {true, false}) {
    const Bytes full = fullBlock(little);
    for (size_t n = 0; n <= full.size(); ++n) {
      // A fresh vector of exactly n bytes ends its allocation at n, so any read beyond the prefix
      // leaves memory the sanitizer allows.
      const Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
      ExifData exif;
      // The result is ignored because short prefixes may be refused; only the reads and the
      // orientation range are checked.
      parse(prefix, exif);
      EXPECT_GE(exif.orientation, 1);
      EXPECT_LE(exif.orientation, 8);
    }
  }
}

class JpegExif : public testing::Test {
 protected:
  // Deletes the file that write() produced; its result is ignored.
  void TearDown() override { std::remove(path_.c_str()); }

  static std::string cheetah() {
    std::ifstream in(QUILLET_SAMPLES_DIR "/cheetah_1024x768.jpg", std::ios::binary);
    // Gives an empty string when the sample cannot be opened, which the tests assert against.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string app1(const std::string& payload) {
    // The APP1 length is big-endian and counts its own two bytes plus the payload, so a 10-byte
    // payload gives 00 0C.
    const size_t length = payload.size() + 2;
    return std::string("\xff\xe1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xff) +
           payload;
  }
  const std::string& write(const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, before the path goes
    // to a reader.
    std::ofstream(path_, std::ios::binary) << bytes;
    return path_;
  }
  // The process id keeps test processes running in parallel from sharing one file.
  std::string path_ = testing::TempDir() + "exif-" + std::to_string(getpid()) + ".jpg";
};

TEST_F(JpegExif, ReadsTheFirstExifSegment) {
  const Bytes block = fullBlock(false, 8);
  // An Exif APP1 payload is the six-byte identifier followed by the TIFF block.
  const std::string exifPayload = std::string("Exif\0\0", 6) + std::string(block.begin(), block.end());
  const std::string jpeg = cheetah();
  ASSERT_FALSE(jpeg.empty());
  // A non-Exif APP1 comes first, then the wanted block with orientation 8, then a second Exif
  // segment with orientation 3. Reading 8 shows that the first Exif segment wins and that other
  // APP1 segments are skipped.
  const std::string xmp = app1("http://ns.adobe.com/xap/1.0/\0<x/>");
  const Bytes other = fullBlock(true, 3);
  const std::string second = app1(std::string("Exif\0\0", 6) + std::string(other.begin(), other.end()));
  ExifData exif;
  EXPECT_TRUE(
      readJpegExif(write(jpeg.substr(0, 2) + xmp + app1(exifPayload) + second + jpeg.substr(2)), exif));
  EXPECT_EQ(exif.orientation, 8);
  EXPECT_EQ(exif.dateTimeOriginal, "2024:06:01 12:34:56");

  // Reusing the record after a successful read shows that a failed read resets the orientation to
  // 1.
  EXPECT_FALSE(readJpegExif(write(jpeg), exif));
  EXPECT_EQ(exif.orientation, 1);
  EXPECT_FALSE(readJpegExif(path_ + ".missing", exif));
  EXPECT_FALSE(readJpegExif(write("not a jpeg"), exif));
}

// The damaged sample that crashed the whole-image load: IFD0 claims 5000 entries and holds none.
TEST_F(JpegExif, CheetahWithTooManyEntriesIsUpright) {
  const std::string jpeg = cheetah();
  // A header with first-directory offset 8 and a count of 0x1388, followed by only 12 zero bytes,
  // so the promised entries run far past the segment.
  const std::string damaged =
      app1(std::string("Exif\0\0II*\0\x08\0\0\0\x88\x13", 16) + std::string(12, '\0'));
  ExifData exif;
  // True means an Exif segment was found; the broken directory only leaves the defaults.
  EXPECT_TRUE(readJpegExif(write(jpeg.substr(0, 2) + damaged + jpeg.substr(2)), exif));
  EXPECT_EQ(exif.orientation, 1);
  EXPECT_FALSE(exif.exposureTime);
}

// Segments whose lengths run past the end, or files that end inside a marker, end the scan.
TEST_F(JpegExif, SegmentLengthsAreChecked) {
  const std::string jpeg = cheetah();
  const std::string cases[] = {
      jpeg.substr(0, 2) + std::string("\xff\xe1\xff\xff"
                                      "Exif\0\0II*\0\x08\0\0\0",
                                      18),
      jpeg.substr(0, 2) + std::string("\xff\xe1\x00\x01", 4) + jpeg.substr(2),
      std::string("\xff\xd8\xff", 3),
      std::string("\xff\xd8", 2),
  };
  for (const std::string& bytes : cases) {
    ExifData exif;
    EXPECT_FALSE(readJpegExif(write(bytes), exif)) << bytes.size();
    EXPECT_EQ(exif.orientation, 1);
  }
  JpegLayout layout;
  std::FILE* file = std::fopen(write(jpeg).c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The intact sample scans through to the start-of-scan marker, where the scan stops.
  EXPECT_TRUE(scanJpegSegments(file, layout));
  std::fclose(file);
  EXPECT_TRUE(layout.reachedScan);
  ASSERT_GE(layout.segments.size(), 3u);
  EXPECT_EQ(layout.segments.front().marker, 0xD8);
  EXPECT_EQ(layout.segments[1].marker, 0xE0);
  EXPECT_EQ(layout.segments[1].size, 2u + 16u);
  EXPECT_EQ(layout.segments.back().marker, 0xDA);
}

}  // namespace
