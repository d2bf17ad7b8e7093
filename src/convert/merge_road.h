// The merge road of a conversion: a bracket of JPEGs (the job's input as the reference, plus
// further frames) to one Radiance file of linear light, named by the mask from the reference.
#pragma once

#include "convert/conversion_job.h"
#include "merge/bracket_merge.h"
#include "merge/exposures.h"
#include "settings/settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

inline constexpr int kMinBracketFrames = 2;
inline constexpr int kMaxBracketFrames = 9;

// Exposures in stops from the frames' Exif fields (see exposuresFromExif); a file without Exif
// counts as one without any value.
ExposureReading readBracketExposures(const QStringList& paths);

// "-2,0,2": one number per frame, in stops; nothing when a part is not a finite number.
std::optional<std::vector<double>> parseExposureList(const QString& text);

// The first chain step the merge road cannot take: the colour steps (made for 8-bit data). Empty
// when every step that is on can be taken: rotation, resizing, flips, frame and watermark,
// applied to the whole merged float image (layers in linear light).
QString mergeRefusedStep(const Settings& settings);

// The Settings' merge choices as options of the merge.
BracketOptions bracketOptions(const Settings& settings);

// Merges job.inputPath (the reference, exposure stops[0]) with `others` (stops[1..]) into the
// file the mask names (job.outputPath, job.resultWidth/Height are set), through a temporary
// file renamed over the target. job.lastFailure is CannotSave when the file could not be
// written; the report says everything else. Nothing is written over a frame (OutputIsInput) or
// over a name that `nameTaken` says is taken (NameRefused).
BracketReport convertBracket(const Settings& settings, ConversionJob& job, const QStringList& others,
                             const std::vector<double>& stops,
                             const std::function<bool(const QString&)>& nameTaken = {});

// Why a bracket was not merged, in a few words that name the frame at fault (`frames`: the
// reference first, then the others in the order the merge took them).
QString bracketFailureReason(const BracketReport& report, const ConversionJob& job,
                             const QStringList& frames);
