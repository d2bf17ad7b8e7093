#include "hdr/radiance_writer.h"

#include "hdr/float_rgbe_rows.h"
#include "hdr/run_length.h"
#include "platform/descriptors.h"

#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;  // output collected before one write

// A float to a byte the way a C cast does it on x86-64: truncate to a 32-bit integer and keep
// the low byte; out-of-range values and NaN give the "integer indefinite" 0x80000000, hence 0.
uint8_t truncateToByte(float value) {
  if (!(value > -2147483649.0f && value < 2147483648.0f)) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

// Bytes a coded scanline may need in the output, with what the coder may write past it.
size_t codedRowBound(size_t width) { return 4 + 4 * runLengthBound(width); }

}  // namespace

Rgbe floatToRgbe(float red, float green, float blue) {
  float v = red;
  if (green > v) v = green;
  if (blue > v) v = blue;
  if (v < 1e-32) return {};
  int exponent = 0;
  const float scale = static_cast<float>(std::frexp(v, &exponent) * 256.0 / v);
  return {truncateToByte(red * scale), truncateToByte(green * scale), truncateToByte(blue * scale),
          static_cast<uint8_t>(exponent + 128)};
}

std::string radianceHeader(int width, int height, bool srgbPrimaries) {
  // FreeImage formats its version into one static buffer on every call: read it once, so that
  // conversions on several threads do not write that buffer at the same time.
  static const std::string version = FreeImage_GetVersion();
  std::string header = "#?RADIANCE\n# Made with FreeImage ";
  header += version;
  header += "\nFORMAT=32-bit_rle_rgbe\nGAMMA=1\nEXPOSURE=1\n";
  if (srgbPrimaries) {
    header += kSrgbPrimariesLine;
    header += '\n';
  }
  header += "\n-Y ";
  header += std::to_string(height);
  header += " +X ";
  header += std::to_string(width);
  header += '\n';
  return header;
}

bool radianceRowsUseRle(int width) { return width >= 8 && static_cast<size_t>(width) <= kRunLengthMaxWidth; }

size_t radianceRowBound(int width) {
  const size_t w = static_cast<size_t>(width);
  return radianceRowsUseRle(width) ? codedRowBound(w) : 4 * w;
}

size_t encodeRadianceRow(const RgbePlanes& row, int width, uint8_t* out) {
  const size_t w = static_cast<size_t>(width);
  uint8_t* const start = out;
  if (!radianceRowsUseRle(width)) {
    for (size_t x = 0; x < w; ++x) {
      *out++ = row.r[x];
      *out++ = row.g[x];
      *out++ = row.b[x];
      *out++ = row.e[x];
    }
    return 4 * w;
  }
  *out++ = 2;
  *out++ = 2;
  *out++ = static_cast<uint8_t>(w >> 8);
  *out++ = static_cast<uint8_t>(w & 0xff);
  out = encodeRunLength(row.r, w, out);
  out = encodeRunLength(row.g, w, out);
  out = encodeRunLength(row.b, w, out);
  out = encodeRunLength(row.e, w, out);
  return static_cast<size_t>(out - start);
}

RadianceWriter::RadianceWriter(int fd) : fd_(fd) {}
RadianceWriter::RadianceWriter(FILE* file) : file_(file) {}

bool RadianceWriter::fail(int error) {
  failed_ = true;
  writeError_ = error;
  return false;
}

bool RadianceWriter::begin(int width, int height) {
  if (failed_) return false;
  if (started_ || width < 1 || height < 1 || width > kRadianceMaxSide || height > kRadianceMaxSide) {
    return fail(0);
  }
  started_ = true;
  width_ = width;
  height_ = height;
  const size_t w = static_cast<size_t>(width);
  try {
    rowPlanes_.assign(4 * w, 0);
    // Left unwritten, so that the pages of a buffer that large rows bypass never become resident.
    outSize_ = std::max(kBlockBytes, 2 * (radianceRowsUseRle(width) ? codedRowBound(w) : 0));
    out_ = std::make_unique_for_overwrite<uint8_t[]>(outSize_);
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
  planes_ = {rowPlanes_.data(), rowPlanes_.data() + w, rowPlanes_.data() + 2 * w, rowPlanes_.data() + 3 * w};
  const std::string header = radianceHeader(width, height, primaries_);
  if (!ensureRoom(header.size())) return false;
  std::memcpy(out_.get() + used_, header.data(), header.size());
  used_ += header.size();
  return true;
}

// The block holds at least two coded rows (begin() sizes it), so a flush always makes room.
bool RadianceWriter::ensureRoom(size_t bytes) {
  if (outSize_ - used_ >= bytes) return true;
  return flush();
}

bool RadianceWriter::flush() {
  const size_t left = used_;
  used_ = 0;
  return put(out_.get(), left);
}

bool RadianceWriter::put(const uint8_t* bytes, size_t size) {
  if (file_ != nullptr) {
    if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) return fail(errno);
    return true;
  }
  const int error = platform::writeAll(fd_, bytes, size);
  return error == 0 || fail(error);
}

bool RadianceWriter::writeRow(const RgbePlanes& row) {
  if (failed_) return false;
  if (!started_ || rowsWritten_ >= height_) return fail(0);
  const size_t w = static_cast<size_t>(width_);
  if (radianceRowsUseRle(width_)) {
    if (!ensureRoom(codedRowBound(w))) return false;
    used_ += encodeRadianceRow(row, width_, out_.get() + used_);
  } else {
    // Flat pixels, interleaved in pieces so that a very wide row needs no row-sized block.
    size_t x = 0;
    while (x < w) {
      if (outSize_ - used_ < 4 && !flush()) return false;
      const size_t count = std::min(w - x, (outSize_ - used_) / 4);
      uint8_t* out = out_.get() + used_;
      for (size_t i = x; i < x + count; ++i) {
        *out++ = row.r[i];
        *out++ = row.g[i];
        *out++ = row.b[i];
        *out++ = row.e[i];
      }
      used_ += 4 * count;
      x += count;
    }
  }
  ++rowsWritten_;
  if (used_ >= kBlockBytes) return flush();
  return true;
}

bool RadianceWriter::writeCodedRows(const uint8_t* bytes, size_t size, int rows) {
  if (failed_) return false;
  if (!started_ || rows < 0 || rows > height_ - rowsWritten_) return fail(0);
  rowsWritten_ += rows;
  // The pieces go out as they are, after what is buffered (the header): the buffer stays
  // untouched.
  return flush() && put(bytes, size);
}

bool RadianceWriter::writeRows(const Rgbe* pixels, int rows) {
  const size_t w = static_cast<size_t>(width_);
  for (int y = 0; y < rows; ++y) {
    if (failed_) return false;
    const Rgbe* row = pixels + static_cast<size_t>(y) * w;
    for (size_t x = 0; x < w; ++x) {
      planes_.r[x] = row[x].r;
      planes_.g[x] = row[x].g;
      planes_.b[x] = row[x].b;
      planes_.e[x] = row[x].e;
    }
    if (!commitRow()) return false;
  }
  return !failed_;
}

bool RadianceWriter::writeFloatRows(const float* rgb, int rows) {
  const size_t w = static_cast<size_t>(width_);
  for (int y = 0; y < rows; ++y) {
    if (failed_) return false;
    const float* row = rgb + static_cast<size_t>(y) * 3 * w;
    floatRowToRgbe(row, width_, planes_);
    if (!commitRow()) return false;
  }
  return !failed_;
}

bool RadianceWriter::finish() {
  if (failed_) return false;
  if (!started_ || rowsWritten_ != height_) return fail(0);
  if (!flush()) return false;
  if (file_ != nullptr && std::fflush(file_) != 0) return fail(errno);
  return true;
}
