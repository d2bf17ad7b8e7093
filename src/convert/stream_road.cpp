/*
 * Carries a JPEG that no step changes straight into a Radiance file. canStreamConversion decides
 * from the settings, the job and the JPEG header whether this road applies. streamConversion then
 * names the output as the general road would, writes it through platform::writeReplacing with
 * streamJpegToRadiance feeding a RadianceWriter row by row, and fills the ConversionResult. When
 * the write stops before the input has been read to its end, decodeWhole reads the rest only to
 * reach the same verdict on the input that the general road gives.
 */
#include "convert/stream_road.h"

#include "convert/format_tables.h"
#include "convert/naming.h"
#include "hdr/hdr_stream.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/whole_file.h"
#include "settings/choices.h"

#include <FreeImage.h>

#include <vector>

namespace {

// Decodes the whole file and discards the rows. A stream cut short by its output still owes
// the general road's verdict on the input, which decodes everything before it saves.
StreamResult decodeWhole(const std::string& path, uint64_t maxPixels) {
  StreamResult result;
  JpegRowReader reader;
  // A single row buffer is reused for every row and its contents are thrown away. Reading stops at
  // the first call that does not return one row.
  if (reader.open(path, maxPixels) == JpegStatus::Ok && reader.start() == JpegStatus::Ok) {
    std::vector<uint8_t> row(reader.rowBytes());
    while (reader.readRows(row.data(), row.size(), 1) == 1) {
    }
    // finish is called only after every row was read; a short read keeps the reader's own status.
    if (reader.rowsRead() == reader.header().height) reader.finish();
  }
  // An Ok reader that stopped short still counts as a failed decode. Both size limits, pixels and
  // scans, map to TooLarge, and every other status is a failed decode.
  switch (reader.status()) {
    case JpegStatus::Ok:
      result.status =
          reader.rowsRead() == reader.header().height ? StreamStatus::Ok : StreamStatus::DecodeFailed;
      break;
    case JpegStatus::TooLarge:
    case JpegStatus::TooManyScans:
      result.status = StreamStatus::TooLarge;
      break;
    default:
      result.status = StreamStatus::DecodeFailed;
      break;
  }
  // Warnings are counted whatever the outcome.
  result.warnings = reader.warningCount();
  return result;
}

}  // namespace

LinearLightOptions linearLightOptions(const Settings& settings) {
  return {.linear = settings.hdr.linear != 0,
          .exposure = settings.hdr.exposure,
          .embeddedProfile = settings.hdr.colourProfile == static_cast<int8_t>(ColourProfileUse::Embedded)};
}

bool chainIsIdle(const Settings& settings) {
  const Settings::Transform& t = settings.transform;
  const Settings::Adjustment& a = settings.adjustment;
  return t.doImageRotation == 0 && t.doImageResize == 0 && t.doImageFlipHorizontal == 0 &&
         t.doImageFlipVertical == 0 && a.doImageColorCorrection == 0 && a.doImageGreyscale == 0 &&
         a.doImageThreshold == 0 && frameType(settings.frame) == FrameType::None &&
         watermarkType(settings.watermark) == WatermarkType::None;
}

bool canStreamConversion(const Settings& settings, const ConversionJob& job, const JpegHeader& header) {
  if (!chainIsIdle(settings) || !canStreamJpeg(header)) return false;
  // Both the format id and the lower-case extension "hdr" must match; the comparison is
  // case-sensitive.
  if (job.outputFormatId != FIF_HDR || job.outputExtension != QLatin1String("hdr")) return false;
  // With automatic depth the target comes from the JPEG's own depth: 3 components give 24 input
  // bits, and autoDepth must turn that into 96 for the road to be taken.
  const int32_t target =
      job.automaticDepth != 0 ? autoDepth(job.outputExtension, 8 * header.components) : job.outputBpp;
  return target == 96;
}

StreamOutcome streamConversion(const Settings& settings, const ConversionJob& file, const JpegHeader& header,
                               uint64_t maxPixels, const OutputNamer& namer, ConversionResult& result) {
  // The file's record as this road names it.
  ConversionJob named = file;
  // Eight bits per component: a grey JPEG gives 8 and a colour one gives 24.
  named.inputBpp = 8 * header.components;
  if (named.automaticDepth != 0) named.outputBpp = autoDepth(named.outputExtension, named.inputBpp);
  // The chain is idle, so the result has the header's size.
  named.resultWidth = header.width;
  named.resultHeight = header.height;
  // expandMask reads the fields set above, so they must be filled before the name is made.
  named.outputPath = expandMask(settings, named);

  const std::string input = platform::nativePath(named.inputPath).toStdString();
  const StreamOptions options{.maxPixels = maxPixels, .light = linearLightOptions(settings)};
  StreamResult stream;
  bool ran = false;
  // The input is never written over: that file fails after the input was read, as in the chain.
  ConversionFailure refusal = ConversionFailure::None;
  // Only without a namer is the output compared with the input here; with a namer,
  // decideOutputName receives the refusal.
  if (!namer && platform::isSameFile(named.outputPath, named.inputPath))
    refusal = ConversionFailure::OutputIsInput;
  // A refusal skips writeReplacing entirely, so ran stays false.
  const bool saved = refusal == ConversionFailure::None &&
                     platform::writeReplacing(
                         named.outputPath,
                         [&](FILE* output) {
                           RadianceWriter writer(output);
                           stream = streamJpegToRadiance(input, writer, options);
                           ran = true;
                           // Only a fully streamed file lets writeReplacing keep the output.
                           return stream.status == StreamStatus::Ok;
                         },
                         [&] {
                           const QString path = decideOutputName(namer, named, refusal);
                           // An empty name from the naming callback keeps the masked path.
                           if (!path.isEmpty()) named.outputPath = path;
                           return path;
                         });
  // The output failed before the input was read to its end: decode the rest for the verdict.
  if (!saved && (!ran || stream.status == StreamStatus::WriteFailed)) stream = decodeWhole(input, maxPixels);
  // The result is returned untouched, so the caller can take another road.
  if (stream.status == StreamStatus::NotStreamable) return StreamOutcome::NotStreamable;
  if (stream.status == StreamStatus::Ok) {
    result.named = true;
    result.outputPath = named.outputPath;
    result.resultWidth = named.resultWidth;
    result.resultHeight = named.resultHeight;
    result.inputBpp = named.inputBpp;
    result.outputBpp = named.outputBpp;
    result.decodeWarning = stream.warnings > 0;
    result.profileProblem = stream.profileProblem;
    result.saved = saved;
    if (saved) return StreamOutcome::Saved;
    // The input read well but nothing was saved: the refusal is reported if there was one, and
    // otherwise CannotSave.
    result.failure = refusal != ConversionFailure::None ? refusal : ConversionFailure::CannotSave;
    return StreamOutcome::Failed;
  }
  // A file that cannot be read leaves the output unnamed, as in the general road.
  result.inputBpp = 0;
  // The depth comes from the file's record before autoDepth was applied, and outputPath and named
  // are not set.
  result.outputBpp = file.outputBpp;
  result.decodeWarning = false;
  result.failure =
      stream.status == StreamStatus::TooLarge ? ConversionFailure::TooLarge : ConversionFailure::CannotOpen;
  return StreamOutcome::Failed;
}
