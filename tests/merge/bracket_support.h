// Synthetic brackets with a known truth: a radiance field, camera curves, frames as JPEG files
// (optionally shifted and rotated, with Exif exposure fields), and comparison helpers.
#pragma once

#include "merge/alignment.h"
#include "merge/bracket_merge.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Curve = std::function<double(double)>;  // linear light in [0, 1] to display value in [0, 1]

double srgbCurve(double x);
// sRGB followed by a logistic contrast S-curve (crushed shadows, compressed highlights).
double sCurve(double x);

// Scene radiance at a reference pixel (continuous): about 9 stops of range, colour, texture.
struct Scene {
  int width = 256;
  int height = 192;
  // A moved object: a bright red square of `objectSize` pixels at this place (none when < 0).
  double objectX = -1.0, objectY = -1.0, objectSize = 0.0;
  // Lights: squares of 2 x 2 pixels of light 3 (below clipping at -2 stops), every 16 pixels in
  // the lower half.
  bool lamps = false;
  double lampRgb[3] = {3.0, 3.0, 3.0};  // the lights' colour
  void radiance(double x, double y, double rgb[3]) const;
};

struct FrameSpec {
  double stops = 0.0;        // exposure: the scene times 2^stops, then the curve
  RigidTransform transform;  // reference pixel to frame pixel
  Scene scene;               // what the frame saw (an object may have moved)
};

// The 8-bit codes of a frame (3 bytes a pixel).
std::vector<uint8_t> renderFrame(const FrameSpec& spec, const Curve& curve);

// Writes the frame as a high-quality JPEG; `exif` (a TIFF block) is added as APP1 when given.
bool writeFrame(const std::string& path, const FrameSpec& spec, const Curve& curve,
                const std::vector<uint8_t>& exif = {});

// A little-endian Exif block: exposure time, f-number, ISO and bias when given (> -1000), and
// the capture time ("YYYY:MM:DD HH:MM:SS") when not empty, and the orientation when not 1.
std::vector<uint8_t> exifBlock(double exposureTime, double fNumber, int iso, double bias,
                               const std::string& captured = {}, int orientation = 1);

// Collects a merge's rows.
class FloatSink : public MergeSink {
 public:
  int width = 0, height = 0;
  std::vector<float> rgb;
  bool begin(int w, int h) override;
  bool rows(const float* data, int count) override;
  bool finish() override { return true; }
};

// RMS of the log2 luminance error in stops after one global scale, over the pixels whose truth
// lies within the bracket's recordable range [lo, hi] and that `use` accepts.
double rmsStops(const FloatSink& result, const Scene& truth, double lo, double hi,
                const std::function<bool(int, int)>& use = {});
