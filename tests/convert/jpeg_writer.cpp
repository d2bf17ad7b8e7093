/*
 * Encodes a QImage as JPEG bytes in memory with libjpeg. `inputRow` converts each RGB32 row into
 * the chosen component layout before compression starts. `encodeJpeg` then sets up the compressor
 * with an error manager whose `onError` longjmps back, writes the rows and copies the output.
 * `testPicture` makes the gradient picture the fixtures encode.
 */
#include "jpeg_writer.h"

#include <jpeglib.h>
#include <cstdio>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <vector>

namespace {

// `base` must come first: libjpeg holds a pointer to it, and `onError` turns that pointer back
// into the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// Replaces libjpeg's default exit on error with a jump to the `setjmp` in `encodeJpeg`, which
// returns 1 there.
void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// One row of the picture in the file's input colour space.
std::vector<JSAMPLE> inputRow(const QImage& rgb, int y, JpegColour colour) {
  // Each pixel gives 3 bytes for RGB, 1 for grey, 2 for two channels and 4 for CMYK or YCCK.
  std::vector<JSAMPLE> row;
  const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
  for (int x = 0; x < rgb.width(); ++x) {
    const int r = qRed(pixels[x]), g = qGreen(pixels[x]), b = qBlue(pixels[x]);
    switch (colour) {
      case JpegColour::Rgb:
        row.insert(row.end(), {static_cast<JSAMPLE>(r), static_cast<JSAMPLE>(g), static_cast<JSAMPLE>(b)});
        break;
      case JpegColour::Grey:
        row.push_back(static_cast<JSAMPLE>(qGray(r, g, b)));
        break;
      case JpegColour::TwoChannels:
        row.insert(row.end(), {static_cast<JSAMPLE>(r), static_cast<JSAMPLE>(g)});
        break;
      case JpegColour::Cmyk:
      case JpegColour::Ycck: {
        // Inverted (Adobe) values: stored K = max channel, stored C = R * 255 / K.
        const int k = std::max({r, g, b});
        // Rounds to nearest. For example, R,G,B = 100,50,0 gives K = 100, C = (25500 + 50) / 100 =
        // 255, M = 12800 / 100 = 128 and Y = 0, and 255 * 100 / 255 gives R back. Black has K = 0
        // and stores zeros.
        const auto scaled = [k](int v) { return static_cast<JSAMPLE>(k == 0 ? 0 : (v * 255 + k / 2) / k); };
        row.insert(row.end(), {scaled(r), scaled(g), scaled(b), static_cast<JSAMPLE>(k)});
        break;
      }
    }
  }
  return row;
}

}  // namespace

QByteArray encodeJpeg(const QImage& image, const JpegOptions& options) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // Every row is prepared before libjpeg may jump out on an error, so no C++ object is skipped.
  std::vector<std::vector<JSAMPLE>> rows;
  for (int y = 0; y < rgb.height(); ++y) rows.push_back(inputRow(rgb, y, options.colour));
  jpeg_compress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A nonzero return means `onError` jumped here; the compressor and any output buffer are
  // released and an empty array signals failure.
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  switch (options.colour) {
    case JpegColour::Rgb:
      info.input_components = 3;
      info.in_color_space = JCS_RGB;
      break;
    case JpegColour::Grey:
      info.input_components = 1;
      info.in_color_space = JCS_GRAYSCALE;
      break;
    case JpegColour::TwoChannels:
      info.input_components = 2;
      // No colour space, so libjpeg stores the two channels without converting them.
      info.in_color_space = JCS_UNKNOWN;
      break;
    case JpegColour::Cmyk:
    case JpegColour::Ycck:
      info.input_components = 4;
      info.in_color_space = JCS_CMYK;
      break;
  }
  // Defaults depend on `in_color_space`, so it must be set first; the CMYK and YCCK calls after it
  // pick the stored colour space.
  jpeg_set_defaults(&info);
  if (options.colour == JpegColour::Cmyk) jpeg_set_colorspace(&info, JCS_CMYK);
  if (options.colour == JpegColour::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  // TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&info, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (std::vector<JSAMPLE>& row : rows) {
    JSAMPROW pointers[] = {row.data()};
    jpeg_write_scanlines(&info, pointers, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The bytes are copied out before the malloc'd buffer from `jpeg_mem_dest` is freed.
  QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return bytes;
}

QImage testPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Red rises from 0 at the left to 255 at the right; `max(1, ...)` avoids a division by zero
      // for a one-pixel width.
      const int r = 255 * x / std::max(1, width - 1);
      const int g = 255 * y / std::max(1, height - 1);
      const int b = static_cast<int>(127.5 + 127.5 * std::sin((x + 2 * y) / 9.0));
      // A dark square and a bright stripe give hard edges.
      const bool square = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
      // Columns 0 to 3, 32 to 35 and so on, only in the lower half.
      const bool stripe = (x / 4) % 8 == 0 && y > height / 2;
      row[x] = square ? qRgb(20, 30, 40) : stripe ? qRgb(250, 250, 240) : qRgb(r, g, b);
    }
  }
  return image;
}
