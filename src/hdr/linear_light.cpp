/*
 * Turns 8-bit samples into RGBE planes of linear light. The constructor picks a mapping
 * (sample/255, the sRGB curve, or the embedded profile, with sRGB in its place when the profile
 * cannot be mapped) and folds the exposure into it. When one non-decreasing curve serves all
 * channels, it also builds byte tables so that rows become RGBE by lookup alone. Rows, grey rows
 * and single pixels then take the table, curve-and-matrix or transform path.
 */
#include "hdr/linear_light.h"

#include <algorithm>
#include <cmath>

namespace {

// A matrix can give negative values; they are clamped to zero before encoding.
Rgbe encode(float r, float g, float b) {
  return floatToRgbe(std::max(r, 0.0f), std::max(g, 0.0f), std::max(b, 0.0f));
}

void put(RgbePlanes out, int x, const Rgbe& p) {
  out.r[x] = p.r;
  out.g[x] = p.g;
  out.b[x] = p.b;
  out.e[x] = p.e;
}

}  // namespace

bool linearLightApplies(const LinearLightOptions& options) {
  return options.linear || options.exposure != 0.0f;
}

LinearLight::LinearLight(const LinearLightOptions& options, const std::vector<uint8_t>& icc, int components,
                         std::string* problem)
    : linear_(options.linear), scale_(std::exp2(options.exposure)) {
  // Plain road: three identical curves of sample/255, so 51 gives 0.2; the exposure is folded in
  // below.
  if (!linear_) {
    for (int v = 0; v < 256; ++v) mapping_.curves[0][v] = static_cast<float>(v) / 255.0f;
    mapping_.curves[1] = mapping_.curves[0];
    mapping_.curves[2] = mapping_.curves[0];
  } else if (options.embeddedProfile && !icc.empty()) {
    mapping_ = profileMapping(icc, components);
    usesProfile_ = mapping_.ok;
    // A profile that cannot be mapped is reported through problem and replaced by sRGB, so
    // usesProfile_ stays false.
    if (!mapping_.ok) {
      if (problem != nullptr) *problem = mapping_.problem;
      mapping_ = srgbMapping();
    }
  } else {
    mapping_ = srgbMapping();
  }
  // The exposure goes into the curves (or the matrix), never a multiply per pixel.
  if (mapping_.kind == ProfileMapping::Kind::CurvesAndMatrix) {
    for (float& m : mapping_.matrix) m *= scale_;
  } else if (mapping_.kind == ProfileMapping::Kind::Curves) {
    for (ChannelTable& curve : mapping_.curves) {
      for (float& v : curve) v *= scale_;
    }
  }
  if (mapping_.kind == ProfileMapping::Kind::Curves) {
    const ChannelTable& c = mapping_.curves[0];
    // The tables need one curve for all channels, non-decreasing and non-negative, so that a
    // pixel's largest sample also has the largest value.
    byteTable_ = mapping_.curves[1] == c && mapping_.curves[2] == c && std::is_sorted(c.begin(), c.end()) &&
                 c[0] >= 0.0f;
  }
  if (byteTable_) {
    // A pixel's largest sample has the largest value; RGBE depends on the value of the
    // largest and of each channel alone, so two tables reproduce the float rule exactly.
    const ChannelTable& c = mapping_.curves[0];
    // Row m holds, for each sample v up to m, the mantissa of v beside a largest sample m, and
    // exponent_[m] is their shared exponent; entries with v above m stay zero because no pixel
    // reads them.
    mantissa_.assign(256 * 256, 0);
    for (int m = 0; m < 256; ++m) {
      exponent_[m] = floatToRgbe(c[m], c[m], c[m]).e;
      for (int v = 0; v <= m; ++v) mantissa_[256 * m + v] = floatToRgbe(c[v], c[m], 0.0f).r;
    }
  }
}

std::array<float, 3> LinearLight::linearOf(uint8_t red, uint8_t green, uint8_t blue) const {
  const auto& c = mapping_.curves;
  switch (mapping_.kind) {
    case ProfileMapping::Kind::Curves:
      return {c[0][red], c[1][green], c[2][blue]};
    case ProfileMapping::Kind::CurvesAndMatrix: {
      const float r = c[0][red], g = c[1][green], b = c[2][blue];
      const auto& m = mapping_.matrix;
      return {m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b};
    }
    case ProfileMapping::Kind::Transform: {
      const uint8_t in[3] = {red, green, blue};
      std::array<float, 3> out{};
      // The transform gives unscaled values, so the exposure is applied after it.
      transformRow(*mapping_.toLinear, in, out.data(), 1);
      for (float& v : out) v *= scale_;
      return out;
    }
  }
  return {};
}

Rgbe LinearLight::pixel(uint8_t red, uint8_t green, uint8_t blue) const {
  if (byteTable_) {
    // Example: (200, 50, 10) reads row 200 of the mantissas at columns 200, 50 and 10, and takes
    // exponent_[200].
    const uint8_t m = std::max({red, green, blue});
    const uint8_t* row = mantissa_.data() + 256 * m;
    return {row[red], row[green], row[blue], exponent_[m]};
  }
  const std::array<float, 3> v = linearOf(red, green, blue);
  return encode(v[0], v[1], v[2]);
}

void LinearLight::encodeFloats(const float* rgb, int width, RgbePlanes out) const {
  for (int x = 0; x < width; ++x, rgb += 3)
    put(out, x, encode(rgb[0] * scale_, rgb[1] * scale_, rgb[2] * scale_));
}

// step and the three offsets let one loop read packed RGB, padded RGBX or BGR rows.
void LinearLight::rowToRgbe(const uint8_t* px, int width, int step, int red, int green, int blue,
                            RgbePlanes out) const {
  if (width <= 0) return;
  if (byteTable_) {
    const uint8_t* table = mantissa_.data();
    for (int x = 0; x < width; ++x, px += step) {
      const uint8_t r = px[red], g = px[green], b = px[blue];
      const uint8_t m = r > g ? (r > b ? r : b) : (g > b ? g : b);
      const uint8_t* row = table + 256 * m;
      out.r[x] = row[r];
      out.g[x] = row[g];
      out.b[x] = row[b];
      out.e[x] = exponent_[m];
    }
    return;
  }
  if (mapping_.kind == ProfileMapping::Kind::Transform) {
    // transformRow takes packed RGB triples, so the pixels are first gathered from their step and
    // offsets.
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width));
    for (int x = 0; x < width; ++x, px += step) {
      rgb[3 * x] = px[red];
      rgb[3 * x + 1] = px[green];
      rgb[3 * x + 2] = px[blue];
    }
    std::vector<float> linear(3 * static_cast<size_t>(width));
    transformRow(*mapping_.toLinear, rgb.data(), linear.data(), width);
    encodeFloats(linear.data(), width, out);
    return;
  }
  for (int x = 0; x < width; ++x, px += step) {
    const std::array<float, 3> v = linearOf(px[red], px[green], px[blue]);
    put(out, x, encode(v[0], v[1], v[2]));
  }
}

void LinearLight::greyRowToRgbe(const uint8_t* grey, int width, RgbePlanes out) const {
  for (int x = 0; x < width; ++x) put(out, x, pixel(grey[x], grey[x], grey[x]));
}

std::array<uint8_t, 3> LinearLight::fromSrgb(uint8_t red, uint8_t green, uint8_t blue) const {
  if (usesProfile_ && mapping_.fromSrgb) return transformColour(*mapping_.fromSrgb, red, green, blue);
  // Without a profile the samples already stand for sRGB; a curves-and-matrix profile without a
  // fromSrgb transform also passes them through unchanged.
  if (!usesProfile_ || mapping_.kind != ProfileMapping::Kind::Curves) return {red, green, blue};
  // A grey profile: per channel, the sample whose value is nearest the sRGB colour's.
  std::array<uint8_t, 3> out{};
  const uint8_t in[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) {
    // The target carries scale_ because the curves were scaled in the constructor; the search runs
    // over all 256 samples, and on a tie it keeps the lower sample.
    const float target = static_cast<float>(srgbToLinear(in[c] / 255.0)) * scale_;
    const ChannelTable& curve = mapping_.curves[c];
    int best = 0;
    for (int v = 1; v < 256; ++v) {
      if (std::abs(curve[v] - target) < std::abs(curve[best] - target)) best = v;
    }
    out[c] = static_cast<uint8_t>(best);
  }
  return out;
}
