/*
 * Implements the HDR test helpers: a temporary folder that removes itself, whole-file byte reads
 * and writes, the FreeImage load, convert and save road that gives the reference file, a capture
 * of what a RadianceWriter writes, a bitmap builder with rows counted from the top, and the vector
 * levels this processor can run. The reference and the own output both pass through files in one
 * TempDir. Each helper writes to one fixed file name, so a later call overwrites the file of an
 * earlier one.
 */
#include "hdr/hdr_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillet-hdr-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern holds the created path afterwards; on failure
  // the test fails, but the object is still built.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string freeImageHdr(FIBITMAP* rgbf, const TempDir& dir) {
  ensureFreeImage();
  const std::string path = dir.path("freeimage.hdr");
  std::filesystem::remove(path);
  if (!FreeImage_Save(FIF_HDR, rgbf, path.c_str(), 0)) return {};
  return readFile(path);
}

std::string freeImageHdrOfConverted(FIBITMAP* bitmap, const TempDir& dir) {
  BitmapPtr rgbf(FreeImage_ConvertToRGBF(bitmap));
  return rgbf ? freeImageHdr(rgbf.get(), dir) : std::string();
}

std::string freeImageRoad(const std::string& jpegPath, const TempDir& dir) {
  ensureFreeImage();
  BitmapPtr loaded(FreeImage_Load(FIF_JPEG, jpegPath.c_str(), JPEG_ACCURATE | JPEG_EXIFROTATE));
  return loaded ? freeImageHdrOfConverted(loaded.get(), dir) : std::string();
}

std::string writtenBytes(const TempDir& dir, const std::function<bool(RadianceWriter&)>& body, bool* ok) {
  const std::string path = dir.path("own.hdr");
  // Truncation leaves the file holding only what this body writes, with nothing left from an
  // earlier capture.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  RadianceWriter writer(fd);
  // The descriptor is closed before the file is read back, whatever the body returned.
  const bool result = body(writer);
  ::close(fd);
  if (ok != nullptr) *ok = result;
  return readFile(path);
}

BitmapPtr makeBitmap(FREE_IMAGE_TYPE type, int width, int height, int bpp,
                     const std::function<void(int x, int y, BYTE* bits)>& fill) {
  ensureFreeImage();
  BitmapPtr bitmap(FreeImage_AllocateT(type, width, height, bpp));
  if (!bitmap) return bitmap;
  for (int y = 0; y < height; ++y) {
    // FreeImage keeps the bottom row first, so the top-counted row y is scanline height - 1 - y;
    // for a height of 4, y = 0 is scanline 3.
    BYTE* bits = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
    for (int x = 0; x < width; ++x) fill(x, y, bits);
  }
  return bitmap;
}

std::vector<VectorLevel> availableVectorLevels() {
  std::vector<VectorLevel> levels;
  for (VectorLevel level : {VectorLevel::Scalar, VectorLevel::Sse2, VectorLevel::Avx2}) {
    // Relies on the enumerators rising from Scalar to Avx2, and keeps every level at or below the
    // best one.
    if (static_cast<int>(level) <= static_cast<int>(bestVectorLevel())) levels.push_back(level);
  }
  return levels;
}
