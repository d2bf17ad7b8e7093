// Alignment of hand-held frames to the reference frame: a shift and a rotation, estimated
// coarse to fine on the small versions, sub-pixel, independent of the frames' exposures.
#pragma once

#include "merge/preview.h"

#include <cmath>

// Maps a pixel of the reference to the same scene point in the frame: a rotation by `angle`
// (radians) about the image centre, then a shift.
struct RigidTransform {
  double dx = 0.0;
  double dy = 0.0;
  double angle = 0.0;
};

// The frame positions of reference pixels in an image of width x height pixels, the rotation's
// cosine and sine worked out once.
struct PointMap {
  double cx = 0.0, cy = 0.0, c = 1.0, s = 0.0, dx = 0.0, dy = 0.0;
  PointMap(const RigidTransform& t, int width, int height)
      : cx(0.5 * (width - 1)),
        cy(0.5 * (height - 1)),
        c(std::cos(t.angle)),
        s(std::sin(t.angle)),
        dx(t.dx),
        dy(t.dy) {}
  void operator()(double x, double y, double& fx, double& fy) const {
    fx = cx + c * (x - cx) - s * (y - cy) + dx;
    fy = cy + s * (x - cx) + c * (y - cy) + dy;
  }
};

// The frame position of reference pixel (x, y) in an image of width x height pixels.
inline void mapPoint(const RigidTransform& t, int width, int height, double x, double y, double& fx,
                     double& fy) {
  PointMap(t, width, height)(x, y, fx, fy);
}

// The same transform for the image `scale` times larger.
inline RigidTransform scaledTransform(const RigidTransform& t, double scale) {
  return {t.dx * scale, t.dy * scale, t.angle};
}

struct AlignmentLimits {
  double maxShift = 0.02;     // of the width
  double maxAngle = 0.01745;  // radians (1 degree)
};

struct Alignment {
  bool ok = false;           // false: no reliable estimate (too little texture); the identity
  RigidTransform transform;  // in the small images' pixels
  double residual = 0.0;     // RMS difference after alignment, in matched grey levels
};

// Estimates the transform from `reference` to `frame` (small images of equal size). The grey
// levels of the frame are matched to the reference's by their histograms first, so that the
// exposures and the camera curve do not matter; pixels clipped or black in either are ignored.
Alignment estimateAlignment(const SmallImage& reference, const SmallImage& frame,
                            const AlignmentLimits& limits = {});
