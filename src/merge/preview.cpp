/*
 * Chooses a power-of-two preview scale and decodes a JPEG at that scale into an RGB SmallImage.
 */
#include "merge/preview.h"

int previewScale(int width, int minWidth) {
  int scale = 1;
  while (scale < 8 && width / (scale * 2) >= minWidth) scale *= 2;
  return scale;
}

JpegStatus decodePreview(const std::string& path, int scale, SmallImage& out, uint64_t maxPixels) {
  JpegRowReader reader;
  JpegStatus status = reader.open(path, maxPixels);
  if (status != JpegStatus::Ok) return status;
  status = reader.startScaled(scale);
  if (status != JpegStatus::Ok) return status;
  out.width = reader.outputWidth();
  out.height = reader.outputHeight();
  out.scale = scale;
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  const int bytes = reader.pixelBytes();
  std::vector<uint8_t> row(reader.rowBytes());
  for (int y = 0; y < out.height; ++y) {
    uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * out.width * 3;
    // Three-byte pixels decode straight into the image row; one-byte grey pixels go through row
    // and are copied into all three channels.
    if (bytes == 3) {
      // A short read while the reader still reports Ok is returned as DecodeFailed.
      if (reader.readRows(dst, row.size(), 1) != 1)
        return reader.status() == JpegStatus::Ok ? JpegStatus::DecodeFailed : reader.status();
    } else {
      if (reader.readRows(row.data(), row.size(), 1) != 1)
        return reader.status() == JpegStatus::Ok ? JpegStatus::DecodeFailed : reader.status();
      for (int x = 0; x < out.width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = row[x];
    }
  }
  reader.finish();
  return JpegStatus::Ok;
}
