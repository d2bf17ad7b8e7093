/*
 * Reads the Exif fields the converter uses from a TIFF-structured block, and finds that block
 * among a JPEG file's APP1 segments. readJpegExif lists the segments with scanJpegSegments and
 * hands the first APP1 payload that starts with the Exif signature to parseExifBlock.
 * parseExifBlock takes the byte order and the first directory's offset from the header, reads
 * orientation and the Exif pointer from that directory, then lets readExifDirectory fill the
 * exposure and timestamp fields. readDirectory keeps only entries whose values lie inside the
 * block, so the value readers that follow need no bounds checks of their own.
 */
#include "metadata/exif.h"

#include "metadata/jpeg_segments.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kExifPointer = 0x8769;
constexpr uint16_t kExposureTime = 0x829A;
constexpr uint16_t kFNumber = 0x829D;
constexpr uint16_t kIsoSpeed = 0x8827;
constexpr uint16_t kDateTimeOriginal = 0x9003;
constexpr uint16_t kExposureBias = 0x9204;
constexpr uint16_t kSubSecTimeOriginal = 0x9291;

enum Type : uint16_t {
  Byte = 1,
  Ascii,
  Short,
  Long,
  Rational,
  SByte,
  Undefined,
  SShort,
  SLong,
  SRational,
  Float,
  Double,
  Ifd
};

// Bytes per value of each type; 0 for any type outside the table, which makes readDirectory drop
// the entry.
unsigned typeSize(uint16_t type) {
  switch (type) {
    case Byte:
    case Ascii:
    case SByte:
    case Undefined:
      return 1;
    case Short:
    case SShort:
      return 2;
    case Long:
    case SLong:
    case Float:
    case Ifd:
      return 4;
    case Rational:
    case SRational:
    case Double:
      return 8;
    default:
      return 0;
  }
}

// The block with its byte order; every read is checked against its size.
struct Tiff {
  const uint8_t* data;
  size_t size;
  bool little;

  // Written as a subtraction so that offset plus bytes cannot wrap: with size 100, fits(96, 4)
  // holds and fits(97, 4) does not.
  bool fits(uint64_t offset, uint64_t bytes) const { return offset <= size && bytes <= size - offset; }
  // Unchecked: callers test the range with fits first, or read values of an entry that
  // readDirectory kept.
  uint16_t u16(size_t at) const {
    const uint8_t* p = data + at;
    return static_cast<uint16_t>(little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
  }
  uint32_t u32(size_t at) const {
    const uint8_t* p = data + at;
    return little ? uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24
                  : uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  }
};

// One directory entry whose values lie inside the block.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  size_t values;  // offset of the first value in the block
};

// The entries of the directory at `offset`; empty when its count or any part runs past the end.
std::vector<Entry> readDirectory(const Tiff& tiff, uint32_t offset) {
  std::vector<Entry> entries;
  if (!tiff.fits(offset, 2)) return entries;
  const unsigned count = tiff.u16(offset);
  // Twelve bytes per entry: tag, type, count, then four bytes holding either the values or their
  // offset.
  if (!tiff.fits(uint64_t{offset} + 2, uint64_t{count} * 12)) return entries;
  for (unsigned i = 0; i < count; ++i) {
    const size_t at = offset + 2 + size_t{12} * i;
    Entry e{tiff.u16(at), tiff.u16(at + 2), tiff.u32(at + 4), at + 8};
    // A 64-bit product of a size up to 8 and a 32-bit count cannot overflow; zero means an unknown
    // type or a count of 0.
    const uint64_t bytes = uint64_t{typeSize(e.type)} * e.count;
    if (bytes == 0) continue;
    // One Rational needs 8 bytes and is read at the stored offset; one Short fits in the entry and
    // is read in place at at + 8.
    if (bytes > 4) {
      const uint32_t where = tiff.u32(at + 8);
      if (!tiff.fits(where, bytes)) continue;
      e.values = where;
    }
    entries.push_back(e);
  }
  return entries;
}

std::optional<uint32_t> unsignedValue(const Tiff& tiff, const Entry& e) {
  if (e.type == Short) return tiff.u16(e.values);
  if (e.type == Long || e.type == Ifd) return tiff.u32(e.values);
  return std::nullopt;
}

// A rational that means something: a positive denominator and a finite quotient.
std::optional<double> rationalValue(const Tiff& tiff, const Entry& e) {
  double value = 0;
  if (e.type == Rational) {
    const uint32_t num = tiff.u32(e.values);
    const uint32_t den = tiff.u32(e.values + 4);
    // A zero denominator is refused before dividing.
    if (den == 0) return std::nullopt;
    value = static_cast<double>(num) / den;
  } else if (e.type == SRational) {
    const auto num = static_cast<int32_t>(tiff.u32(e.values));
    const auto den = static_cast<int32_t>(tiff.u32(e.values + 4));
    // A negative denominator is refused too, so the sign comes from the numerator alone.
    if (den <= 0) return std::nullopt;
    value = static_cast<double>(num) / den;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> positive(std::optional<double> value) {
  if (value && *value > 0) return value;
  return std::nullopt;
}

// The text up to its first NUL (or the count), without trailing spaces.
std::string asciiValue(const Tiff& tiff, const Entry& e) {
  if (e.type != Ascii) return {};
  const char* text = reinterpret_cast<const char*>(tiff.data + e.values);
  // strnlen stops at count, which lies inside the block, so a text without a NUL ends at its last
  // byte.
  std::string s(text, strnlen(text, e.count));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool isDateTime(const std::string& s) {
  static const char kForm[] = "dddd:dd:dd dd:dd:dd";
  // Exactly 19 characters: digits where the form has d, the same colon or space elsewhere.
  if (s.size() != sizeof kForm - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kForm[i] == 'd' ? !digit : s[i] != kForm[i]) return false;
  }
  return true;
}

bool isDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void readExifDirectory(const Tiff& tiff, uint32_t offset, ExifData& out) {
  for (const Entry& e : readDirectory(tiff, offset)) {
    switch (e.tag) {
      // A later entry with the same tag overwrites an earlier one: for exposure time, f-number and
      // bias even an invalid value empties the field, while ISO and the strings change only on
      // valid input.
      case kExposureTime:
        out.exposureTime = positive(rationalValue(tiff, e));
        break;
      case kFNumber:
        out.fNumber = positive(rationalValue(tiff, e));
        break;
      case kIsoSpeed:
        if (const auto iso = unsignedValue(tiff, e); iso && *iso > 0) out.isoSpeed = *iso;
        break;
      case kExposureBias:
        // The bias may be zero or negative, so it skips the positive filter.
        out.exposureBias = rationalValue(tiff, e);
        break;
      case kDateTimeOriginal:
        if (std::string s = asciiValue(tiff, e); isDateTime(s)) out.dateTimeOriginal = s;
        break;
      case kSubSecTimeOriginal:
        if (std::string s = asciiValue(tiff, e); isDigits(s)) out.subSecTimeOriginal = s;
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool parseExifBlock(const uint8_t* data, size_t size, ExifData& out) {
  out = ExifData{};
  // Eight bytes hold the byte-order mark, the 42 and the first directory's offset.
  if (data == nullptr || size < 8) return false;
  Tiff tiff{data, size, data[0] == 'I'};
  if (!(data[0] == 'I' && data[1] == 'I') && !(data[0] == 'M' && data[1] == 'M')) return false;
  if (tiff.u16(2) != 42) return false;
  const uint32_t first = tiff.u32(4);
  std::optional<uint32_t> exifOffset;
  // A first directory that does not fit yields no entries; the block still counts as Exif, with
  // every field at its default.
  for (const Entry& e : readDirectory(tiff, first)) {
    if (e.tag == kOrientation) {
      const auto value = unsignedValue(tiff, e);
      if (value && *value >= 1 && *value <= 8) out.orientation = static_cast<int>(*value);
    } else if (e.tag == kExifPointer) {
      exifOffset = unsignedValue(tiff, e);
    }
  }
  // The Exif directory is followed once; one that is the first directory again is a loop.
  if (exifOffset && *exifOffset != first) readExifDirectory(tiff, *exifOffset, out);
  return true;
}

bool readJpegExif(const std::string& path, ExifData& out) {
  out = ExifData{};
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  JpegLayout layout;
  if (!scanJpegSegments(file.get(), layout)) return false;
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (const JpegSegment& s : layout.segments) {
    // An APP1 holding something other than Exif is passed over, so a later Exif segment can still
    // be found.
    if (s.marker != 0xE1 || s.dataSize < sizeof kExif) continue;
    std::vector<uint8_t> block(s.dataSize);
    // A failed seek or short read ends the search with false rather than moving on.
    if (std::fseek(file.get(), static_cast<long>(s.data), SEEK_SET) != 0) return false;
    if (std::fread(block.data(), 1, block.size(), file.get()) != block.size()) return false;
    if (std::memcmp(block.data(), kExif, sizeof kExif) != 0) continue;
    return parseExifBlock(block.data() + sizeof kExif, block.size() - sizeof kExif, out);
  }
  return false;
}
