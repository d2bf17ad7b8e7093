#include "convert/pipeline.h"

#include "convert/bitmap.h"
#include "convert/colour.h"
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
#include <memory>
#include <vector>

namespace {

// The probe has already refused an oversized image; this decodes it and sets the failure
// reason and the decode-warning flag.
BitmapPtr loadInput(ConversionJob& job, int extraFlags = 0) {
  JpegLoad load = loadJpegUpright(platform::nativePath(job.inputPath).toStdString(), extraFlags);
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

// A CMYK bitmap (FreeImage's JPEG_CMYK load) through its profile to 24-bit sRGB.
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

// The whole chain on a decoded bitmap, then the save.
bool convertByChain(const Settings& plainSettings, ConversionJob& job, const JpegProbe& probe) {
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
  BitmapPtr bitmap = loadInput(job, cmyk ? JPEG_CMYK : 0);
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

  if (!bitmap) {
    job.lastFailure = ConversionFailure::StepFailed;
    return false;
  }
  if (platform::isSameFile(job.outputPath, job.inputPath)) {
    job.lastFailure = ConversionFailure::OutputIsInput;
    return false;
  }
  const bool saved = platform::writeReplacing(
      job.outputPath, [&](FILE* file) { return saveBitmap(bitmap.get(), job, file, light.get()); });
  if (!saved) {
    job.lastFailure = ConversionFailure::CannotSave;
    return false;
  }
  return true;
}

}  // namespace

bool convertFile(const Settings& settings, ConversionJob& job) {
  return convertFileBy(ConversionRoad::Automatic, settings, job);
}

bool convertFileBy(ConversionRoad road, const Settings& settings, ConversionJob& job) {
  job.lastFailure = ConversionFailure::None;
  job.lastDecodeWarning = false;
  job.lastStreamed = false;
  job.lastProfileProblem.clear();
  job.lastWarnings.clear();

  // One header read decides everything that comes before decoding: an oversized image is
  // refused before any pixel memory is reserved, and the road is chosen.
  const uint64_t maxPixels = job.pixelLimit > 0 ? static_cast<uint64_t>(job.pixelLimit) : 0;
  const JpegProbe probe = probeJpeg(platform::nativePath(job.inputPath).toStdString(), maxPixels);
  if (probe.status != JpegStatus::Ok) {
    job.inputBpp = 0;
    job.lastFailure = probe.status == JpegStatus::TooLarge       ? ConversionFailure::TooLarge
                      : probe.status == JpegStatus::TooManyScans ? ConversionFailure::TooManyScans
                                                                 : ConversionFailure::CannotOpen;
    return false;
  }
  // A step that would make more pixels than the limit fails the file before anything is decoded.
  if (maxPixels > 0 && largestStepPixels(probe.header.width, probe.header.height, settings) > maxPixels) {
    job.inputBpp = 0;
    job.lastFailure = ConversionFailure::TooLarge;
    return false;
  }
  if (road == ConversionRoad::Automatic && canStreamConversion(settings, job, probe.header)) {
    const StreamOutcome outcome = streamConversion(settings, job, probe.header, maxPixels);
    job.lastStreamed = outcome != StreamOutcome::NotStreamable;
    if (job.lastStreamed) return outcome == StreamOutcome::Saved;
  }
  return convertByChain(settings, job, probe);
}
