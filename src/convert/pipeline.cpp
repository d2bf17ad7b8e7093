#include "convert/pipeline.h"

#include "convert/bitmap.h"
#include "convert/format_tables.h"
#include "convert/layers.h"
#include "convert/naming.h"
#include "convert/output_file.h"
#include "convert/stream_road.h"
#include "convert/transforms.h"
#include "hdr/jpeg_rows.h"
#include "hdr/radiance_writer.h"
#include "hdr/rgbe_rows.h"

#include <QFile>

#include <cstdio>
#include <functional>

namespace {

constexpr int kJpegLoadFlags = JPEG_ACCURATE | JPEG_EXIFROTATE;

// The probe has already refused an oversized image; this decodes it and sets the failure
// reason and the decode-warning flag.
BitmapPtr loadInput(ConversionJob& job) {
  FreeImageMessages messages;
  BitmapPtr bitmap(FreeImage_Load(FIF_JPEG, QFile::encodeName(job.inputPath).constData(), kJpegLoadFlags));
  if (!bitmap) {
    job.lastFailure = ConversionFailure::CannotOpen;
    return nullptr;
  }
  job.lastDecodeWarning = messages.any();
  return bitmap;
}

unsigned DLL_CALLCONV writeToFile(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fwrite(buffer, size, count, static_cast<FILE*>(handle)));
}
unsigned DLL_CALLCONV readFromFile(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<FILE*>(handle)));
}
int DLL_CALLCONV seekInFile(fi_handle handle, long offset, int origin) {
  return std::fseek(static_cast<FILE*>(handle), offset, origin);
}
long DLL_CALLCONV tellInFile(fi_handle handle) { return std::ftell(static_cast<FILE*>(handle)); }

// Radiance files go through the own writer: float images as FreeImage's writer stores them,
// and the 8-bit images the depth step left for it. Other formats go through FreeImage, on a
// stream whose every write is checked (FreeImage_Save ignores the result of closing its file).
bool saveBitmap(FIBITMAP* bitmap, const ConversionJob& job, FILE* file) {
  if (job.outputFormatId == FIF_HDR) {
    if (FreeImage_GetImageType(bitmap) != FIT_RGBF && !radianceFromBytes(bitmap, job)) return false;
    RadianceWriter writer(file);
    return writeBitmapRadiance(bitmap, writer);
  }
  FreeImageIO io{readFromFile, writeToFile, seekInFile, tellInFile};
  return FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(job.outputFormatId), bitmap, &io,
                                static_cast<fi_handle>(file), job.saveFlags) != FALSE;
}

// The whole chain on a decoded bitmap, then the save. `job` is the file's own record; `named`
// says whether the output was named, `refused` whether the namer refused the name.
bool convertByChain(const Settings& settings, ConversionJob& job, const OutputNamer& namer, bool& named,
                    bool& refused) {
  ensureFreeImage();
  BitmapPtr bitmap = loadInput(job);
  const int loadedWidth = bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap.get())) : 0;
  const int loadedHeight = bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap.get())) : 0;
  job.inputBpp = bitmap ? static_cast<int32_t>(FreeImage_GetBPP(bitmap.get())) : 0;
  if (loadedWidth == 0 || loadedHeight == 0) {
    if (job.lastFailure == ConversionFailure::None) job.lastFailure = ConversionFailure::CannotOpen;
    return false;
  }

  bitmap = rotate(std::move(bitmap), settings);
  const auto width = [&] { return bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap.get())) : 0; };
  const auto height = [&] { return bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap.get())) : 0; };
  // The size is read before the call: in one argument list the move may come first.
  const int rotatedWidth = width();
  const int rotatedHeight = height();
  bitmap = resize(std::move(bitmap), rotatedWidth, rotatedHeight, settings, job.pixelLimit);
  const int resultWidth = width();
  const int resultHeight = height();
  // The watermark's tokens read this file's size and depth, so they are known before it.
  job.resultWidth = resultWidth;
  job.resultHeight = resultHeight;
  if (job.automaticDepth != 0) job.outputBpp = autoDepth(job.outputExtension, job.inputBpp);

  flip(bitmap.get(), settings);
  bitmap = adjustColours(std::move(bitmap), settings);
  bitmap = greyscale(std::move(bitmap), settings);
  bitmap = threshold(std::move(bitmap), settings);
  if (bitmap) bitmap = frame(std::move(bitmap), resultWidth, resultHeight, settings, &job.lastWarnings);
  if (bitmap)
    bitmap = watermark(std::move(bitmap), resultWidth, resultHeight, settings, job, &job.lastWarnings);
  bitmap = outputDepth(std::move(bitmap), job);

  job.outputPath = expandMask(settings, job);
  named = true;

  if (!bitmap) {
    job.lastFailure = ConversionFailure::StepFailed;
    return false;
  }
  std::function<QString()> finalName;
  if (namer) {
    finalName = [&] {
      const QString path = namer(job);
      if (path.isEmpty()) refused = true;
      else job.outputPath = path;
      return path;
    };
  }
  const bool saved = writeReplacing(
      job.outputPath, [&](FILE* file) { return saveBitmap(bitmap.get(), job, file); }, finalName);
  if (!saved) {
    job.lastFailure = refused ? ConversionFailure::NameRefused : ConversionFailure::CannotSave;
    return false;
  }
  return true;
}

// A font of its own for one conversion: copies of a QFont share their private data, whose font
// engine cache is filled while drawing, so two threads must not draw with copies of one font.
QFont ownFont(const QFont& font) {
  QFont copy = font;
  copy.setKerning(!font.kerning());  // a changed value gives the copy its own private data
  copy.setKerning(font.kerning());
  return copy;
}

// The file's own record: the run's values and the file's, nothing shared.
ConversionJob fileRecord(const RunPreparation& run, const FileToConvert& file) {
  ConversionJob work;
  work.programFolder = file.programFolder;
  work.inputPath = file.inputPath;
  work.outputFolder = file.outputFolder;
  work.relativeSubfolder = file.relativeSubfolder;
  work.counter = file.counter;
  work.randomValue = file.randomValue;
  work.outputFormatId = run.outputFormatId;
  work.outputExtension = run.outputExtension;
  work.outputBpp = run.outputBpp;
  work.saveFlags = run.saveFlags;
  work.automaticDepth = run.automaticDepth;
  if (run.watermarkFont) work.watermarkFont = ownFont(*run.watermarkFont);
  work.pixelLimit = run.pixelLimit;
  work.clock = run.clock;
  return work;
}

}  // namespace

ConversionResult convertOne(const Settings& settings, const RunPreparation& run, const FileToConvert& file,
                            ConversionRoad road, const OutputNamer& namer) {
  ConversionJob work = fileRecord(run, file);
  ConversionResult result;
  result.outputBpp = work.outputBpp;

  // One header read decides everything that comes before decoding: an oversized image is
  // refused before any pixel memory is reserved, and the road is chosen.
  const uint64_t maxPixels = work.pixelLimit > 0 ? static_cast<uint64_t>(work.pixelLimit) : 0;
  const JpegProbe probe = probeJpeg(QFile::encodeName(work.inputPath).toStdString(), maxPixels);
  if (probe.status != JpegStatus::Ok) {
    result.failure =
        probe.status == JpegStatus::TooLarge ? ConversionFailure::TooLarge : ConversionFailure::CannotOpen;
    return result;
  }
  if (road == ConversionRoad::Automatic && canStreamConversion(settings, work, probe.header)) {
    ConversionResult streamed;
    streamed.outputBpp = work.outputBpp;
    const StreamOutcome outcome = streamConversion(settings, work, probe.header, maxPixels, namer, streamed);
    if (outcome != StreamOutcome::NotStreamable) {
      streamed.streamed = true;
      return streamed;
    }
  }
  bool named = false;
  bool refused = false;
  result.saved = convertByChain(settings, work, namer, named, refused);
  result.failure = work.lastFailure;
  result.named = named;
  if (named) {
    result.outputPath = work.outputPath;
    result.resultWidth = work.resultWidth;
    result.resultHeight = work.resultHeight;
  }
  result.inputBpp = work.inputBpp;
  result.outputBpp = work.outputBpp;
  result.decodeWarning = work.lastDecodeWarning;
  result.warnings = work.lastWarnings;
  return result;
}

RunPreparation runPreparationOf(const ConversionJob& job) {
  RunPreparation run;
  run.outputFormatId = job.outputFormatId;
  run.outputExtension = job.outputExtension;
  run.outputBpp = job.outputBpp;
  run.saveFlags = job.saveFlags;
  run.automaticDepth = job.automaticDepth;
  run.watermarkFont = job.watermarkFont;
  run.pixelLimit = job.pixelLimit;
  run.clock = job.clock;
  return run;
}

FileToConvert fileOf(const ConversionJob& job) {
  return {job.inputPath, job.outputFolder, job.relativeSubfolder, job.counter, job.randomValue, job.programFolder};
}

void storeResult(const ConversionResult& result, ConversionJob& job) {
  job.inputBpp = result.inputBpp;
  job.outputBpp = result.outputBpp;
  if (result.named) {
    job.outputPath = result.outputPath;
    job.resultWidth = result.resultWidth;
    job.resultHeight = result.resultHeight;
  }
  job.lastFailure = result.failure;
  job.lastDecodeWarning = result.decodeWarning;
  job.lastStreamed = result.streamed;
  job.lastWarnings = result.warnings;
}

bool convertFile(const Settings& settings, ConversionJob& job) {
  return convertFileBy(ConversionRoad::Automatic, settings, job);
}

bool convertFileBy(ConversionRoad road, const Settings& settings, ConversionJob& job) {
  const ConversionResult result = convertOne(settings, runPreparationOf(job), fileOf(job), road);
  storeResult(result, job);
  return result.saved;
}
