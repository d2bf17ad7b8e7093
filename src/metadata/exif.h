// Exif metadata of JPEG files, read by the program's own bounded parser so that no damaged
// block ever reaches a decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Exif fields the converter uses, read by a bounded parser that never reads outside its input.
struct ExifData {
  int orientation = 1;                 // 1..8; 1 when absent or out of range
  std::optional<double> exposureTime;  // seconds (tag 0x829A)
  std::optional<double> fNumber;       // 0x829D
  std::optional<double> isoSpeed;      // 0x8827
  std::optional<double> exposureBias;  // EV (0x9204, signed rational)
  std::string dateTimeOriginal;        // "YYYY:MM:DD HH:MM:SS" (0x9003), empty when absent
  std::string subSecTimeOriginal;      // 0x9291, empty when absent
};

// Parses a TIFF-structured Exif block (the APP1 payload after "Exif\0\0"): both byte orders,
// IFD0 and the Exif sub-IFD, entry counts and offsets checked against `size`, loops refused.
// False when the block is not Exif at all; a damaged part leaves its fields at their defaults.
bool parseExifBlock(const uint8_t* data, size_t size, ExifData& out);

// The first Exif APP1 of a JPEG file (markers scanned up to SOS, every length checked).
// False when the file cannot be read or has no Exif.
bool readJpegExif(const std::string& path, ExifData& out);
