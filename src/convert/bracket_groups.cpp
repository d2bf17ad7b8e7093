/*
 * Reads each input's exposure and capture time from its JPEG Exif data and groups the inputs into
 * exposure brackets, either in fixed runs or by shots taken close together at different exposures.
 * readShot feeds bracketsByCapture, whose index groups a caller turns into path lists for
 * planBracket. planBracket orders one bracket's frames for merging, with the reference frame
 * first.
 */
#include "convert/bracket_groups.h"

#include "convert/merge_road.h"
#include "merge/exposures.h"
#include "metadata/exif.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is shifted so that it starts in March and the leap day falls at its end; an era is
  // 400 years of 146097 days. Example: 1970-01-01 gives era 4, doe 135080, and 4 × 146097 + 135080
  // − 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "YYYY:MM:DD HH:MM:SS" plus the sub-second digits, as seconds; nothing when malformed.
std::optional<double> captureSeconds(const ExifData& exif) {
  const std::string& t = exif.dateTimeOriginal;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (t.size() < 19 || std::sscanf(t.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
    return std::nullopt;
  // A seconds value of 60 is accepted for a leap second.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  double fraction = 0;
  double scale = 0.1;
  // Sub-second digits are decimal places read until the first non-digit: "25" adds 0.25.
  for (const char c : exif.subSecTimeOriginal) {
    if (c < '0' || c > '9') break;
    fraction += (c - '0') * scale;
    scale /= 10;
  }
  return static_cast<double>(daysFromCivil(y, mo, d)) * 86400.0 + h * 3600.0 + mi * 60.0 + s + fraction;
}

}  // namespace

Shot readShot(const QString& path) {
  Shot shot;
  ExifData exif;
  // An unreadable Exif block leaves both fields empty, so the shot stands alone when grouped.
  if (!readJpegExif(platform::nativePath(path).toStdString(), exif)) return shot;
  const ExposureReading reading = exposuresFromExif({exif});
  if (reading.ok && !reading.stops.empty()) shot.exposure = reading.stops[0];
  shot.captureSeconds = captureSeconds(exif);
  return shot;
}

std::vector<std::vector<int>> bracketsOfSize(int count, int size) {
  std::vector<std::vector<int>> groups;
  // A size of 0 or less yields no groups. Example: count 7, size 3 gives {0,1,2}, {3,4,5}, {6}.
  for (int first = 0; first < count && size > 0; first += size) {
    std::vector<int> group(static_cast<size_t>(std::min(size, count - first)));
    std::iota(group.begin(), group.end(), first);
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<std::vector<int>> bracketsByCapture(const std::vector<Shot>& shots, double maxGapSeconds,
                                                int maxFrames) {
  // Exposures closer than this count as the same setting (Exif rationals round).
  constexpr double kSameExposure = 0.1;
  std::vector<std::vector<int>> groups;
  for (int i = 0; i < static_cast<int>(shots.size()); ++i) {
    const Shot& shot = shots[static_cast<size_t>(i)];
    // A shot joins the last group only if the group has room, both it and the group's last shot
    // have an exposure and a time, and the gap is within limit.
    bool joins = !groups.empty() && static_cast<int>(groups.back().size()) < maxFrames && shot.exposure &&
                 shot.captureSeconds;
    if (joins) {
      const Shot& previous = shots[static_cast<size_t>(groups.back().back())];
      joins = previous.exposure && previous.captureSeconds &&
              std::abs(*shot.captureSeconds - *previous.captureSeconds) <= maxGapSeconds;
      // A repeated exposure (within 0.1 stop of any member) starts a new group, so one setting
      // never appears twice in a bracket.
      for (const int member : groups.back()) {
        const Shot& other = shots[static_cast<size_t>(member)];
        if (joins && other.exposure && std::abs(*other.exposure - *shot.exposure) < kSameExposure)
          joins = false;
      }
    }
    if (joins)
      groups.back().push_back(i);
    else
      groups.push_back({i});
  }
  return groups;
}

BracketPlan planBracket(const QStringList& paths, const std::vector<double>& given) {
  BracketPlan plan;
  std::vector<double> stops = given;
  // `given` counts only when it has exactly one value per path.
  if (stops.size() != static_cast<size_t>(paths.size())) {
    const ExposureReading reading = readBracketExposures(paths);
    if (!reading.ok) {
      plan.missing = paths.value(reading.missing);
      return plan;
    }
    stops = reading.stops;
  }
  // The middle exposure is the reference; ties keep the input order.
  std::vector<int> order(static_cast<size_t>(paths.size()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return stops[static_cast<size_t>(a)] < stops[static_cast<size_t>(b)];
  });
  // The lower median is chosen: stops {0, −2, 2} sort to indexes {1, 0, 2}, so frame 0 is the
  // reference; with four frames it is the second-smallest.
  const int reference = order.empty() ? 0 : order[(order.size() - 1) / 2];
  plan.frames << paths.value(reference);
  plan.stops.push_back(stops.empty() ? 0.0 : stops[static_cast<size_t>(reference)]);
  for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
    if (i == reference) continue;
    plan.frames << paths[i];
    plan.stops.push_back(stops[static_cast<size_t>(i)]);
  }
  plan.ok = true;
  return plan;
}
