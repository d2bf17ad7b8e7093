// The exposure of each frame of a bracket, in stops, from its Exif fields.
#pragma once

#include "metadata/exif.h"

#include <optional>
#include <vector>

// Where the exposures came from.
enum class ExposureSource { Times, Bias };

struct ExposureReading {
  bool ok = false;
  ExposureSource source = ExposureSource::Times;
  std::vector<double> stops;  // one per frame: log2 of the light it gathered, relative
  int missing = -1;           // when not ok: the first frame with neither a time nor a bias
};

// Plausible camera values only; anything else counts as absent.
std::optional<double> plausibleExposureTime(const ExifData& exif);  // 1/100000 s .. 1 hour
std::optional<double> plausibleFNumber(const ExifData& exif);       // 0.5 .. 256
std::optional<double> plausibleIso(const ExifData& exif);           // 1 .. 10 000 000
std::optional<double> plausibleBias(const ExifData& exif);          // -20 .. 20 EV

// When every frame has an exposure time: log2(time), plus log2(ISO / 100) when every frame
// has an ISO value, minus 2 log2(f-number) when every frame has one. Otherwise, when every
// frame has an exposure bias: the bias. Otherwise not ok, naming the first frame that has
// neither a time nor a bias (or, when all have one of them, the first without a time).
ExposureReading exposuresFromExif(const std::vector<ExifData>& frames);
