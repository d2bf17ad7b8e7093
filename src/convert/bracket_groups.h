// Exposure brackets found among many inputs: fixed groups of N consecutive files, or the shots
// that a camera's bracketing took one after the other.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What grouping needs from one shot's Exif.
struct Shot {
  std::optional<double> exposure;        // stops of light gathered (time, ISO, f-number; else the bias)
  std::optional<double> captureSeconds;  // capture time, seconds on a continuous scale
};

Shot readShot(const QString& path);

// Consecutive groups of `size` of `count` inputs (indexes); the last group may be shorter.
std::vector<std::vector<int>> bracketsOfSize(int count, int size);

// Consecutive shots whose exposures differ from every other shot of their group and whose
// capture times lie within `maxGapSeconds` of the shot before; at most `maxFrames` per group.
// A shot without a capture time or an exposure stands alone.
std::vector<std::vector<int>> bracketsByCapture(const std::vector<Shot>& shots, double maxGapSeconds = 2.0,
                                                int maxFrames = 9);

// The frames of one bracket in merge order: the reference (the middle exposure, which names the
// output) first, then the others in their input order, with the stops of each.
struct BracketPlan {
  bool ok = false;
  QStringList frames;
  std::vector<double> stops;
  QString missing;  // when not ok: the frame with neither an exposure time nor a bias
};

// Exposures from `given` (one per frame, in the order of `paths`) or else from the Exif data.
BracketPlan planBracket(const QStringList& paths, const std::vector<double>& given = {});
