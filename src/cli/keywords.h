// The numbered keyword lists that turn option words ("BICUBIC", "TOPLEFT") into stored numbers
// and back.
#pragma once

#include <QString>

#include <cstdint>

// The keyword lists; an enumerator's value is the list's number.
enum class KeywordList : int8_t {
  None = -1,  // an option without a list
  DdsLoadAs = 0,
  RawLoadAs = 1,
  FrameLoading = 2,
  RawToneMapping = 3,
  Compression = 4,  // the compressions of several formats, told apart by a family
  BmpColorTable = 5,
  TiffColorModel = 6,
  JpgChroma = 7,
  JpgSaveAs = 8,
  RotationType = 9,
  SizeUnit = 10,
  ResizeType = 11,
  ResizeAlgorithm = 12,
  FrameType = 13,      // only names values for the debug printout
  WatermarkType = 14,  // only names values for the debug printout
  FontStyle = 15,
  FontEffect = 16,
  TextAlignment = 17,
  WatermarkBoundary = 18,
  WatermarkPosition = 19,
  WatermarkSize = 20,
  FileTimestamp = 21,
  ColourProfile = 22,  // whose colours linear light follows (--icc)
  MergeResponse = 23,  // the camera response of a merge
  OnOff = 24,          // the on/off words of the merge switches
};

inline constexpr int kKeywordListCount = 25;

// The value of the first keyword of `list` equal to `word` upper-cased; 0 (the list's first
// value) when none is, and for FrameType, WatermarkType and unknown lists. The caller trims spaces.
int32_t keywordToValue(KeywordList list, const QString& word);

// The keyword of `value` in lower case, or "" when the list has none. For list 4, the
// compressions, `format` ("png", "tiff", ...) picks the family whose keyword is wanted.
QString valueToKeyword(KeywordList list, int32_t value, const QString& format = QString());

// The keywords of a list, upper-cased, in list order (for completion and documentation). For
// Compression, a `format` ("png", "tiff", ...) keeps only the words of that format's family.
QStringList listKeywords(KeywordList list, const QString& format = QString());
