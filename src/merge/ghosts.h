// Ghost detection: where a frame shows something other than the reference (a walking person,
// moving leaves), beyond what its noise explains, the merge leaves that frame out there.
#pragma once

#include "merge/alignment.h"
#include "merge/preview.h"
#include "merge/weights.h"

#include <vector>

// A smooth mask over the reference's small grid: 0 where the frame may be used, 1 where it
// shows a ghost, blurred so that no seam shows where it changes.
struct GhostMask {
  int width = 0;
  int height = 0;
  std::vector<float> value;  // empty: no ghost anywhere
  float at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
};

struct GhostInput {
  const SmallImage* image = nullptr;
  RigidTransform transform;  // reference pixel to this frame's pixel, small scale
  const FrameTables* tables = nullptr;
  double relativeExposure = 1.0;  // 2^(stops - reference stops)
};

// One mask per frame (the reference's stays empty). Each point is compared with an anchor:
// the reference where it is well exposed, otherwise the frame nearest to it in exposure that
// is; the anchor is never masked there. `threads` share the rows and the masks (the result is
// the same whatever their number).
std::vector<GhostMask> detectGhosts(const std::vector<GhostInput>& frames, int reference, int threads = 2);
