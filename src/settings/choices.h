// The settings that choose one of a few ways, named. Each enumerator's value is the number
// config.ini and the option table store; the Settings record keeps the stored numbers, and the
// functions here read them as their choice.
#pragma once

#include "settings/settings.h"

#include <cstdint>
#include <type_traits>

// The load modes of RAW input, listed as "Auto", "RGB 8-bit" ... "RGB 48-bit (HS)", "RGB 48-bit".
enum class RawLoadAs : int32_t { Auto = 0, Rgb8 = 1, Rgb16 = 2, Rgb24 = 3, Rgb48Hs = 4, Rgb48 = 5 };
enum class RotationType : int8_t { Simple = 0, Advanced = 1 };
enum class SizeUnit : int8_t { Pixels = 0, Percent = 1 };
enum class ResizeType : int8_t { AllImages = 0, LargeImages = 1 };
enum class ResizeAlgorithm : int8_t {
  Box = 0,
  Bilinear = 1,
  BSpline = 2,
  Bicubic = 3,
  CatmullRom = 4,
  Lanczos = 5
};
enum class FrameType : int8_t { None = 0, Solid = 1 };
enum class WatermarkType : int8_t { None = 0, Text = 1, Image = 2 };
enum class WatermarkBoundary : int8_t { Image = 0, Frame = 1 };
enum class WatermarkPosition : int8_t {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};
// Only "Fixed" has a list item and a keyword; Scaled is reached through a stored 1 alone.
enum class WatermarkSize : int8_t { Fixed = 0, Scaled = 1 };
enum class FontStyle : int8_t { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
enum class FontEffect : int8_t { None = 0, Underline = 1, Strikeout = 2 };
enum class TextAlignment : int8_t { Left = 0, Center = 1, Right = 2 };
enum class FileTimestamp : int8_t { Current = 0, Original = 1, Custom = 2 };

// The number a choice is stored as, for assigning to its Settings field.
template <class Choice>
constexpr std::underlying_type_t<Choice> stored(Choice choice) {
  return static_cast<std::underlying_type_t<Choice>>(choice);
}

inline RotationType rotationType(const Settings::Transform& t) {
  return static_cast<RotationType>(t.imageRotationType);
}
inline SizeUnit widthUnit(const Settings::Transform& t) { return static_cast<SizeUnit>(t.imageWidthUnit); }
inline SizeUnit heightUnit(const Settings::Transform& t) { return static_cast<SizeUnit>(t.imageHeightUnit); }
inline ResizeType resizeType(const Settings::Transform& t) {
  return static_cast<ResizeType>(t.imageResizeType);
}
inline ResizeAlgorithm resizeAlgorithm(const Settings::Transform& t) {
  return static_cast<ResizeAlgorithm>(t.imageResizeAlgorithm);
}
inline FrameType frameType(const Settings::Frame& f) { return static_cast<FrameType>(f.doFrame); }
inline WatermarkType watermarkType(const Settings::Watermark& w) {
  return static_cast<WatermarkType>(w.doWatermark);
}
inline FileTimestamp fileTimestamp(const Settings::Advanced& a) {
  return static_cast<FileTimestamp>(a.fileTimestamp);
}
