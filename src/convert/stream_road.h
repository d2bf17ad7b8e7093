// The streaming road of a conversion: a JPEG that no step of the chain changes goes to a
// Radiance file row by row, in memory that does not grow with the image height, giving the
// file and the result of the general road.
#pragma once

#include "convert/conversion_job.h"
#include "convert/pipeline.h"
#include "hdr/jpeg_rows.h"
#include "hdr/linear_light.h"
#include "settings/settings.h"

#include <cstdint>

// The HDR group's linear light and exposure as the Radiance side takes them.
LinearLightOptions linearLightOptions(const Settings& settings);

// True when every step of the chain is switched off: rotation, resize, both flips, colour
// correction, greyscale, threshold, frame and watermark.
bool chainIsIdle(const Settings& settings);

// True when a JPEG with this header may take the streaming road: the chain is idle, the JPEG
// is grey or colour and stands upright as stored, and the output is Radiance at 96 bits.
bool canStreamConversion(const Settings& settings, const ConversionJob& job, const JpegHeader& header);

enum class StreamOutcome {
  Saved,
  Failed,         // result.failure says why
  NotStreamable,  // the file changed since its header was read; the result is untouched
};

// Converts file.inputPath (the file's own record), whose header is `header`, by the streaming
// road, through a temporary file renamed over the target (the name `namer` decides, when given).
// Images above `maxPixels` are refused. Fills `result` unless the file is not streamable.
StreamOutcome streamConversion(const Settings& settings, const ConversionJob& file, const JpegHeader& header,
                               uint64_t maxPixels, const OutputNamer& namer, ConversionResult& result);
