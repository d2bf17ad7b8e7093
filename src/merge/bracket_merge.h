// The exposure merge: several JPEG frames of one scene at known exposures to one image of
// linear light (sRGB primaries), streamed by rows. A first pass decodes small versions of the
// frames to align them, recover the camera response and find ghosts; meanwhile (the reference
// from the start, the others once aligned) each frame is decoded whole, row by row, on its own
// thread into a ring of a few hundred rows, and the merged rows go to a sink.
#pragma once

#include "hdr/jpeg_rows.h"
#include "hdr/radiance_writer.h"
#include "merge/alignment.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ResponseMode { Auto, Srgb, Linear };

struct BracketFrame {
  std::string path;
  double stops = 0.0;  // log2 of the light the frame gathered (relative; larger is brighter)
};

struct BracketOptions {
  ResponseMode response = ResponseMode::Auto;
  bool align = true;
  bool deghost = true;      // leave out what moved: ghost masks, and the test against the reference
  double exposureEv = 0.0;  // the result is multiplied by 2^exposureEv
  uint64_t maxPixels = kMaxImagePixels;
  int threads = 2;  // threads that merge rows and find ghosts (the frames decode on their own threads)
  // Merge the frames as stored, whatever their Exif orientation: for frames that are all stored
  // the same way (the caller turns the others into it first, and the result upright after).
  // Otherwise a turned frame is refused.
  bool storedOrientation = false;
};

enum class BracketStatus {
  Ok,
  TooFewFrames,  // fewer than two
  CannotOpen,    // `frame` cannot be read
  NotJpeg,       // `frame` is not a JPEG the decoder accepts
  TooLarge,      // `frame` has more pixels than the limit
  TooManyScans,  // `frame` is progressive with more scans than any camera writes
  Unsupported,   // `frame` is neither grey nor colour (CMYK)
  Rotated,       // `frame` is stored turned unlike the reference (and could not be turned like it)
  SizeMismatch,  // `frame` differs in size from the reference
  DecodeFailed,  // `frame`'s data is damaged
  SinkFailed,    // the sink refused the rows (a failed write)
};

struct BracketReport {
  BracketStatus status = BracketStatus::Ok;
  int frame = -1;  // the input at fault
  int width = 0;
  int height = 0;
  ResponseMode responseUsed = ResponseMode::Auto;
  bool responseRecovered = false;
  std::string responseWarning;  // why auto fell back to sRGB; empty otherwise
  double responseResidual = 0.0;
  std::vector<RigidTransform> transforms;  // per input, full-size pixels (identity for the reference)
  std::vector<bool> aligned;               // per input: an alignment was found and applied
  long decodeWarnings = 0;                 // damaged or truncated data that still decoded
  std::string decoderMessage;
};

// Receives the merged image: begin() with its size, then every row top first, then finish().
class MergeSink {
 public:
  virtual ~MergeSink() = default;
  virtual bool begin(int width, int height) = 0;
  // `rgb`: `rows` rows of width * 3 floats.
  virtual bool rows(const float* rgb, int rows) = 0;
  virtual bool finish() = 0;
};

// Merges `frames` (any order; 2 or more) with frames[reference] as the reference: its geometry
// is kept and other frames are aligned to it; its exposure sets the scale (its code 255 is 1).
BracketReport mergeBracket(const std::vector<BracketFrame>& frames, int reference,
                           const BracketOptions& options, MergeSink& sink);

// The same into a Radiance writer that has not begun; the header states sRGB primaries.
BracketReport mergeBracketToRadiance(const std::vector<BracketFrame>& frames, int reference,
                                     const BracketOptions& options, RadianceWriter& writer);
