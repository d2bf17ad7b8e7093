/*
 * Turns each frame's Exif fields into a relative exposure in stops, treating values outside
 * plausible camera ranges as absent. Times win over biases. ISO and f-number adjust times only
 * when every frame has them, so all stops share one scale.
 */
#include "merge/exposures.h"

#include <cmath>

namespace {

std::optional<double> within(const std::optional<double>& value, double low, double high) {
  // NaN or infinity counts as absent; both bounds are inclusive.
  if (!value || !std::isfinite(*value) || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> plausibleExposureTime(const ExifData& exif) {
  return within(exif.exposureTime, 1e-5, 3600.0);
}
std::optional<double> plausibleFNumber(const ExifData& exif) { return within(exif.fNumber, 0.5, 256.0); }
std::optional<double> plausibleIso(const ExifData& exif) { return within(exif.isoSpeed, 1.0, 1e7); }
std::optional<double> plausibleBias(const ExifData& exif) { return within(exif.exposureBias, -20.0, 20.0); }

ExposureReading exposuresFromExif(const std::vector<ExifData>& frames) {
  ExposureReading reading;
  bool allTimes = true, allBias = true, allIso = true, allF = true;
  for (const ExifData& f : frames) {
    allTimes = allTimes && plausibleExposureTime(f).has_value();
    allBias = allBias && plausibleBias(f).has_value();
    allIso = allIso && plausibleIso(f).has_value();
    allF = allF && plausibleFNumber(f).has_value();
  }
  if (allTimes) {
    reading.source = ExposureSource::Times;
    for (const ExifData& f : frames) {
      double stops = std::log2(*plausibleExposureTime(f));
      // For example, 1/100 s at ISO 200 and f/4 gives log2(0.01) + 1 - 4, about -9.64.
      if (allIso) stops += std::log2(*plausibleIso(f) / 100.0);
      if (allF) stops -= 2.0 * std::log2(*plausibleFNumber(f));
      reading.stops.push_back(stops);
    }
    reading.ok = true;
    return reading;
  }
  if (allBias) {
    reading.source = ExposureSource::Bias;
    for (const ExifData& f : frames) reading.stops.push_back(*plausibleBias(f));
    reading.ok = true;
    return reading;
  }
  // Not ok here: name the first frame that has neither a time nor a bias.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!plausibleExposureTime(frames[i]) && !plausibleBias(frames[i])) {
      reading.missing = static_cast<int>(i);
      return reading;
    }
  }
  // Every frame has a time or a bias, yet neither covers all frames, so name the first frame
  // without a time.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (!plausibleExposureTime(frames[i])) {
      reading.missing = static_cast<int>(i);
      break;
    }
  }
  return reading;
}
