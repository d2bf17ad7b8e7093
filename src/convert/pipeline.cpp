#include "convert/pipeline.h"

#include "convert/bitmap.h"
#include "convert/colour.h"
#include "convert/decode_resize.h"
#include "convert/format_tables.h"
#include "convert/jpeg_load.h"
#include "convert/layers.h"
#include "convert/naming.h"
#include "convert/stream_road.h"
#include "convert/transforms.h"
#include "hdr/colour_profile.h"
#include "hdr/jpeg_rows.h"
#include "hdr/linear_light.h"
#include "hdr/radiance_writer.h"
#include "hdr/rgbe_rows.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The probe has already refused an oversized image; this decodes it and sets the failure
// reason and the decode-warning flag.
BitmapPtr loadInput(ConversionJob& job, bool keepCmyk = false) {
  JpegLoad load = loadJpegUpright(platform::nativePath(job.inputPath).toStdString(), keepCmyk);
  if (!load.bitmap) {
    job.lastFailure = ConversionFailure::CannotOpen;
    return nullptr;
  }
  job.lastDecodeWarning = load.decodeWarning;
  return std::move(load.bitmap);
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
bool saveBitmap(FIBITMAP* bitmap, const ConversionJob& job, FILE* file, const LinearLight* light) {
  if (job.outputFormatId == FIF_HDR) {
    if (FreeImage_GetImageType(bitmap) != FIT_RGBF && !radianceFromBytes(bitmap, job)) return false;
    RadianceWriter writer(file);
    return writeBitmapRadiance(bitmap, writer,
                               FreeImage_GetImageType(bitmap) == FIT_BITMAP ? light : nullptr);
  }
  FreeImageIO io{readFromFile, writeToFile, seekInFile, tellInFile};
  return FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(job.outputFormatId), bitmap, &io,
                                static_cast<fi_handle>(file), job.saveFlags) != FALSE;
}

// A CMYK bitmap (the load's kept CMYK samples) through its profile to 24-bit sRGB.
BitmapPtr cmykToSrgb(BitmapPtr cmyk, const CmykToSrgb& transform) {
  if (!cmyk || FreeImage_GetBPP(cmyk.get()) != 32) return cmyk;
  const unsigned width = FreeImage_GetWidth(cmyk.get());
  const unsigned height = FreeImage_GetHeight(cmyk.get());
  BitmapPtr rgb(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24));
  if (!rgb) return nullptr;
  std::vector<uint8_t> row(3 * static_cast<size_t>(width));
  for (unsigned y = 0; y < height; ++y) {
    transform.row(FreeImage_GetScanLine(cmyk.get(), static_cast<int>(y)), row.data(),
                  static_cast<int>(width));
    BYTE* out = FreeImage_GetScanLine(rgb.get(), static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x, out += 3) {
      out[FI_RGBA_RED] = row[3 * x];
      out[FI_RGBA_GREEN] = row[3 * x + 1];
      out[FI_RGBA_BLUE] = row[3 * x + 2];
    }
  }
  return rgb;
}

// Colours given in sRGB, in the encoding of a profiled photo: after the photo's transform they
// are the sRGB colours' linear light, not the photo's reading of their numbers.
Settings coloursForProfile(const Settings& settings, const LinearLight& light) {
  Settings s = settings;
  const auto recolour = [&](QString& text) {
    if (text.size() != 6) return;
    const Colour c = parseColor(text);
    const std::array<uint8_t, 3> v = light.fromSrgb(c.red, c.green, c.blue);
    text = QStringLiteral("%1%2%3")
               .arg(v[0], 2, 16, QLatin1Char('0'))
               .arg(v[1], 2, 16, QLatin1Char('0'))
               .arg(v[2], 2, 16, QLatin1Char('0'))
               .toUpper();
  };
  recolour(s.transform.imageRotationBackColor);
  recolour(s.frame.solidLeftColor);
  recolour(s.frame.solidRightColor);
  recolour(s.frame.solidTopColor);
  recolour(s.frame.solidBottomColor);
  recolour(s.watermark.fontColor);
  recolour(s.watermark.backColor);
  return s;
}

bool abortFile(ConversionJob& job) {
  job.lastFailure = ConversionFailure::Aborted;
  return false;
}

// The whole chain on a decoded bitmap, then the save. `job` is the file's own record; `named`
// says whether the output was named.
bool convertByChain(const Settings& plainSettings, ConversionJob& job, const JpegProbe& probe,
                    const OutputNamer& namer, bool& named) {
  ensureFreeImage();
  // Linear light: the embedded profile read with the header; a CMYK profile turns the CMYK
  // samples into sRGB at the load.
  const LinearLightOptions lightOptions = linearLightOptions(plainSettings);
  const bool lightOn = linearLightApplies(lightOptions) && job.outputFormatId == FIF_HDR;
  std::vector<uint8_t> icc;
  if (lightOn && lightOptions.linear && lightOptions.embeddedProfile) icc = probe.icc;
  std::unique_ptr<CmykToSrgb> cmyk;
  if (probe.header.components == 4 && !icc.empty()) {
    cmyk = std::make_unique<CmykToSrgb>(icc);
    if (!cmyk->ok()) {
      job.lastProfileProblem = cmyk->problem();
      cmyk.reset();
    }
    icc.clear();
  }
  // A resize that does not widen the picture, with no turn before it, takes the rows as they
  // are decoded: the decoded picture is never held whole.
  const ResizePlan plan =
      plainSettings.transform.doImageRotation == 0
          ? planResize(probe.header.width, probe.header.height, plainSettings, job.pixelLimit)
          : ResizePlan{};
  const bool resizedWhileDecoding = !cmyk && plan.kind == ResizePlan::Kind::Resize &&
                                    canDecodeResized(probe.header, plan.width, plan.height);
  BitmapPtr bitmap;
  if (resizedWhileDecoding) {
    DecodedResize decoded =
        decodeResized(platform::nativePath(job.inputPath).toStdString(), plan.width, plan.height,
                      resizeFilter(plainSettings.transform.imageResizeAlgorithm),
                      job.pixelLimit > 0 ? static_cast<uint64_t>(job.pixelLimit) : 0);
    bitmap = std::move(decoded.bitmap);
    job.lastDecodeWarning = decoded.decodeWarning;
    if (!bitmap) job.lastFailure = ConversionFailure::CannotOpen;
  } else {
    bitmap = loadInput(job, cmyk != nullptr);
  }
  if (cmyk && bitmap) bitmap = cmykToSrgb(std::move(bitmap), *cmyk);
  std::unique_ptr<LinearLight> light;
  if (lightOn) {
    std::string problem;
    light = std::make_unique<LinearLight>(lightOptions, icc, probe.header.components == 1 ? 1 : 3, &problem);
    if (!problem.empty()) job.lastProfileProblem = problem;
  }
  const Settings settings =
      light && light->usesProfile() ? coloursForProfile(plainSettings, *light) : plainSettings;
  const int loadedWidth = bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap.get())) : 0;
  const int loadedHeight = bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap.get())) : 0;
  job.inputBpp = bitmap ? static_cast<int32_t>(FreeImage_GetBPP(bitmap.get())) : 0;
  if (loadedWidth == 0 || loadedHeight == 0) {
    if (job.lastFailure == ConversionFailure::None) job.lastFailure = ConversionFailure::CannotOpen;
    return false;
  }

  // Between steps a break of the run stops this file.
  const auto aborted = [&] { return job.abortFile != nullptr && job.abortFile->load(); };
  if (aborted()) return abortFile(job);
  bitmap = rotate(std::move(bitmap), settings);
  const auto width = [&] { return bitmap ? static_cast<int>(FreeImage_GetWidth(bitmap.get())) : 0; };
  const auto height = [&] { return bitmap ? static_cast<int>(FreeImage_GetHeight(bitmap.get())) : 0; };
  // The size is read before the call: in one argument list the move may come first.
  const int rotatedWidth = width();
  const int rotatedHeight = height();
  if (aborted()) return abortFile(job);
  if (!resizedWhileDecoding)
    bitmap = resize(std::move(bitmap), rotatedWidth, rotatedHeight, settings, job.pixelLimit);
  const int resultWidth = width();
  const int resultHeight = height();
  // The watermark's tokens read this file's size and depth, so they are known before it.
  job.resultWidth = resultWidth;
  job.resultHeight = resultHeight;
  if (job.automaticDepth != 0) job.outputBpp = autoDepth(job.outputExtension, job.inputBpp);

  if (aborted()) return abortFile(job);
  flip(bitmap.get(), settings);
  bitmap = adjustColours(std::move(bitmap), settings);
  bitmap = greyscale(std::move(bitmap), settings);
  bitmap = threshold(std::move(bitmap), settings);
  if (aborted()) return abortFile(job);
  if (bitmap) bitmap = frame(std::move(bitmap), resultWidth, resultHeight, settings, &job.lastWarnings);
  if (aborted()) return abortFile(job);
  if (bitmap)
    bitmap = watermark(std::move(bitmap), resultWidth, resultHeight, settings, job, &job.lastWarnings);
  // Linear light works on 8-bit samples: fewer bits become 24.
  if (light && bitmap && FreeImage_GetImageType(bitmap.get()) == FIT_BITMAP) {
    const unsigned bpp = FreeImage_GetBPP(bitmap.get());
    if (bpp != 8 && bpp != 24 && bpp != 32) bitmap = BitmapPtr(FreeImage_ConvertTo24Bits(bitmap.get()));
  }
  if (aborted()) return abortFile(job);
  bitmap = outputDepth(std::move(bitmap), job);
  if (aborted()) return abortFile(job);

  job.outputPath = expandMask(settings, job);
  named = true;

  if (!bitmap) {
    job.lastFailure = ConversionFailure::StepFailed;
    return false;
  }
  // Without a namer the name is known now: the input is never written over.
  if (!namer && platform::isSameFile(job.outputPath, job.inputPath)) {
    job.lastFailure = ConversionFailure::OutputIsInput;
    return false;
  }
  ConversionFailure refusal = ConversionFailure::None;
  const bool saved = platform::writeReplacing(
      job.outputPath, [&](FILE* file) { return saveBitmap(bitmap.get(), job, file, light.get()); },
      [&] {
        const QString path = decideOutputName(namer, job, refusal);
        if (!path.isEmpty()) job.outputPath = path;
        return path;
      });
  if (!saved) {
    job.lastFailure = refusal != ConversionFailure::None ? refusal : ConversionFailure::CannotSave;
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
  work.abortFile = run.abortFile;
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
  const JpegProbe probe = probeJpeg(platform::nativePath(work.inputPath).toStdString(), maxPixels);
  if (probe.status != JpegStatus::Ok) {
    result.failure = probe.status == JpegStatus::TooLarge       ? ConversionFailure::TooLarge
                     : probe.status == JpegStatus::TooManyScans ? ConversionFailure::TooManyScans
                                                                : ConversionFailure::CannotOpen;
    return result;
  }
  // A step that would make more pixels than the limit fails the file before anything is decoded.
  if (maxPixels > 0 && largestStepPixels(probe.header.width, probe.header.height, settings) > maxPixels) {
    result.failure = ConversionFailure::TooLarge;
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
  result.saved = convertByChain(settings, work, probe, namer, named);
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
  result.profileProblem = work.lastProfileProblem;
  result.warnings = work.lastWarnings;
  return result;
}

QString decideOutputName(const OutputNamer& namer, const ConversionJob& file, ConversionFailure& refusal) {
  const QString path = namer ? namer(file) : file.outputPath;
  if (path.isEmpty()) {
    refusal = ConversionFailure::NameRefused;
    return {};
  }
  if (platform::isSameFile(path, file.inputPath)) {
    refusal = ConversionFailure::OutputIsInput;
    return {};
  }
  return path;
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
  run.abortFile = job.abortFile;
  return run;
}

FileToConvert fileOf(const ConversionJob& job) {
  return {job.inputPath, job.outputFolder, job.relativeSubfolder,
          job.counter,   job.randomValue,  job.programFolder};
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
  job.lastProfileProblem = result.profileProblem;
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
