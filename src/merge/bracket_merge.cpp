#include "merge/bracket_merge.h"

#include "merge/ghosts.h"
#include "merge/parallel_parts.h"
#include "merge/preview.h"
#include "merge/resampling.h"
#include "merge/response.h"
#include "merge/still_frames.h"
#include "merge/weights.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kChunkRows = 32;       // output rows merged between two hand-overs to the sink
constexpr int kDecodeBatch = 16;     // rows a decoder reads at once
constexpr int kEarlyRows = 384;      // rows a frame's ring holds at least (19 MB for 3 x 19 MP)
constexpr double kLeastMove = 0.25;  // pixels: an alignment that moves none further is none

BracketStatus fromJpeg(JpegStatus s) {
  switch (s) {
    case JpegStatus::Ok:
      return BracketStatus::Ok;
    case JpegStatus::CannotOpen:
      return BracketStatus::CannotOpen;
    case JpegStatus::NotJpeg:
      return BracketStatus::NotJpeg;
    case JpegStatus::TooLarge:
      return BracketStatus::TooLarge;
    case JpegStatus::TooManyScans:
      return BracketStatus::TooManyScans;
    case JpegStatus::Unsupported:
      return BracketStatus::Unsupported;
    case JpegStatus::DecodeFailed:
      return BracketStatus::DecodeFailed;
  }
  return BracketStatus::DecodeFailed;
}

bool isIdentity(const RigidTransform& t) { return t.dx == 0.0 && t.dy == 0.0 && t.angle == 0.0; }

// Comparagrams of every pair of frames whose exposures differ, over the reference's small grid,
// from points where every frame is locally flat (so that a leftover misalignment or the small
// images' averaging does not mix different codes).
std::vector<Comparagram> collectPairs(const std::vector<SmallImage>& small,
                                      const std::vector<RigidTransform>& t, const std::vector<double>& stops,
                                      int reference) {
  const int n = static_cast<int>(small.size());
  const int w = small[reference].width, h = small[reference].height;
  std::vector<Comparagram> pairs;
  std::vector<std::pair<int, int>> which;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (std::abs(stops[j] - stops[i]) < 0.4) continue;
      pairs.emplace_back();
      pairs.back().stops = stops[j] - stops[i];
      which.emplace_back(i, j);
    }
  if (pairs.empty()) return pairs;
  const auto flat = [&](int k, int x, int y) {
    const SmallImage& im = small[k];
    if (x < 1 || y < 1 || x >= im.width - 1 || y >= im.height - 1) return false;
    const uint8_t* c = im.pixel(x, y);
    const uint8_t* nb[4] = {im.pixel(x - 1, y), im.pixel(x + 1, y), im.pixel(x, y - 1), im.pixel(x, y + 1)};
    for (const uint8_t* q : nb)
      for (int ch = 0; ch < 3; ++ch)
        if (std::abs(q[ch] - c[ch]) > 2 + c[ch] / 24) return false;
    return true;
  };
  // Rows in two bands, each counted apart and then added: the same counts as one pass.
  const auto countRows = [&](int y0, int y1, std::vector<Comparagram>& into) {
    std::vector<int> px(n), py(n);
    std::vector<bool> ok(n);
    std::vector<PointMap> maps;
    for (int k = 0; k < n; ++k) maps.emplace_back(t[k], small[k].width, small[k].height);
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) {
        for (int k = 0; k < n; ++k) {
          double fx, fy;
          maps[k](x, y, fx, fy);
          px[k] = static_cast<int>(std::lround(fx));
          py[k] = static_cast<int>(std::lround(fy));
          ok[k] = flat(k, px[k], py[k]);
        }
        for (size_t p = 0; p < into.size(); ++p) {
          const auto [i, j] = which[p];
          if (!ok[i] || !ok[j]) continue;
          const uint8_t* a = small[i].pixel(px[i], py[i]);
          const uint8_t* b = small[j].pixel(px[j], py[j]);
          for (int c = 0; c < 3; ++c) into[p].add(c, a[c], b[c]);
        }
      }
  };
  std::vector<Comparagram> lower(pairs.size());
  runParts(2, [&](int half) {
    if (half == 0)
      countRows(0, h / 2, pairs);
    else
      countRows(h / 2, h, lower);
  });
  for (size_t p = 0; p < pairs.size(); ++p)
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < pairs[p].counts[c].size(); ++i) pairs[p].counts[c][i] += lower[p].counts[c][i];
  return pairs;
}

// One frame decoded row by row on its own thread into a ring of rows.
struct FrameStream {
  JpegRowReader reader;
  int width = 0;
  int height = 0;
  int capacity = 0;  // rows in the ring
  size_t stride = 0;
  std::unique_ptr<uint8_t[]> ring;
  std::vector<uint8_t> greyRow;  // grey files decode here first
  std::mutex mutex;
  std::condition_variable changed;
  int decoded = 0;   // rows decoded so far
  int released = 0;  // rows below this are no longer needed
  bool failed = false;
  bool stop = false;
  std::thread thread;

  const uint8_t* row(int y) const { return ring.get() + static_cast<size_t>(y % capacity) * stride; }

  // Rows from `from` on decoded into the ring: `count` of them, fewer when the frame fails.
  int readBatch(int from, int count) {
    int got = 0;
    uint8_t* dst = ring.get() + static_cast<size_t>(from % capacity) * stride;
    if (reader.pixelBytes() == 3) {
      got = reader.readRows(dst, stride, count);
    } else {
      for (; got < count; ++got) {
        if (reader.readRows(greyRow.data(), greyRow.size(), 1) != 1) break;
        uint8_t* out = dst + static_cast<size_t>(got) * stride;
        for (int x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = greyRow[x];
      }
    }
    if (got == count && from + got == height && reader.finish() != JpegStatus::Ok) got = -1;
    return got;
  }

  // Rows the ring can take next, from `decoded` on.
  int nextBatch() const {
    return std::min(
        {kDecodeBatch, released + capacity - decoded, capacity - decoded % capacity, height - decoded});
  }

  void run() {
    for (;;) {
      int from, count;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || decoded < released + capacity; });
        if (stop || decoded >= height) return;
        from = decoded;
        count = nextBatch();
      }
      const int got = readBatch(from, count);
      std::lock_guard lock(mutex);
      if (got < count)
        failed = true;
      else
        decoded += got;
      changed.notify_all();
      if (failed) return;
    }
  }

  // Waits until row `last` is decoded; false when the frame failed. Without a thread of its
  // own the frame is decoded here, as far as `last`: the ring holds every row from the
  // released ones to it.
  bool waitFor(int last) {
    if (!thread.joinable()) {
      last = std::min(last, height - 1);
      while (!failed && decoded <= last) {
        const int count = nextBatch();
        const int got = count > 0 ? readBatch(decoded, count) : -1;
        if (got < count || got <= 0)
          failed = true;
        else
          decoded += got;
      }
      return !failed;
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return failed || decoded > last; });
    return !failed;
  }

  void release(int below) {
    std::lock_guard lock(mutex);
    if (below > released) {
      released = below;
      changed.notify_all();
    }
  }

  void halt() {
    {
      std::lock_guard lock(mutex);
      stop = true;
      changed.notify_all();
    }
    if (thread.joinable()) thread.join();
  }
};

// What the merge needs of one frame for one row.
struct FramePlan {
  const FrameTables* tables = nullptr;
  const CodeTables* codes = nullptr;
  RigidTransform transform;
  bool identity = true;
  const GhostMask* ghosts = nullptr;  // null or empty: none
};

struct Merger {
  int width = 0, height = 0, smallScale = 1;
  int reference = 0;
  bool testAgreement = true;  // frames that disagree with the reference count less there
  std::vector<FramePlan> plans;
  std::vector<std::unique_ptr<FrameStream>>* streams = nullptr;

  // Rows of frame k that output rows [y0, y1] read (Lanczos-3: two rows above, three below).
  void rowsNeeded(int k, int y0, int y1, int& lo, int& hi) const {
    const FramePlan& p = plans[k];
    if (p.identity) {
      lo = y0;
      hi = y1;
      return;
    }
    double minY = 1e30, maxY = -1e30;
    for (int y : {y0, y1})
      for (int x : {0, width - 1}) {
        double fx, fy;
        mapPoint(p.transform, width, height, x, y, fx, fy);
        minY = std::min(minY, fy);
        maxY = std::max(maxY, fy);
      }
    lo = std::clamp(static_cast<int>(std::floor(minY)) - 2, 0, height - 1);
    hi = std::clamp(static_cast<int>(std::floor(maxY)) + 3, 0, height - 1);
    if (hi < lo) hi = lo;
  }

  // Ghost factors (1 - mask) of one output row, bilinear from the small grid; false, with `out`
  // untouched, when the row has no ghost.
  bool ghostRow(const GhostMask& m, int y, std::vector<float>& out) const {
    const float s = static_cast<float>(smallScale);
    const float half = 0.5f * (s - 1.0f);
    const float ys = std::clamp((y - half) / s, 0.0f, static_cast<float>(m.height - 1));
    const int y0 = std::min(static_cast<int>(ys), m.height - 1), y1 = std::min(y0 + 1, m.height - 1);
    const float ty = ys - y0;
    thread_local std::vector<float> col;
    col.resize(m.width);
    bool any = false;
    for (int x = 0; x < m.width; ++x) {
      col[x] = m.at(x, y0) + (m.at(x, y1) - m.at(x, y0)) * ty;
      any = any || col[x] > 0.0f;
    }
    if (!any) return false;
    // Where each output column falls on the small grid: the same for every row. The columns
    // come in runs that share their small-grid neighbours (`runEnd` ends the run of each
    // column that starts one), which the compiler's vector code takes a run at a time.
    thread_local std::vector<int> left, runEnd;
    thread_local std::vector<float> part;
    thread_local int madeFor = -1, madeWidth = -1, madeScale = -1;
    if (madeWidth != width || madeFor != m.width || madeScale != smallScale) {
      left.resize(width);
      part.resize(width);
      for (int x = 0; x < width; ++x) {
        const float xs = std::clamp((x - half) / s, 0.0f, static_cast<float>(m.width - 1));
        left[x] = std::min(static_cast<int>(xs), m.width - 1);
        part[x] = xs - left[x];
      }
      runEnd.assign(width, 0);
      for (int x = 0; x < width;) {
        int end = x + 1;
        while (end < width && left[end] == left[x]) ++end;
        runEnd[x] = end;
        x = end;
      }
      madeFor = m.width;
      madeWidth = width;
      madeScale = smallScale;
    }
    out.resize(width);
    float* o = out.data();
    const float* t = part.data();
    for (int x = 0; x < width; x = runEnd[x]) {
      const int x0 = left[x], x1 = std::min(x0 + 1, m.width - 1);
      const float a = col[x0], b = col[x1] - col[x0];
      for (int i = x; i < runEnd[x]; ++i) o[i] = std::max(1.0f - (a + b * t[i]), 1e-3f);
    }
    return true;
  }

  void mergeRow(int y, float* out) const {
    thread_local std::vector<float> num, den, ghost, refLight, refVar, refTrust, doubt, edge;
    thread_local std::vector<std::vector<float>> still;  // ghost factors of the unmoved frames
    const size_t n3 = static_cast<size_t>(width) * 3;
    // The frames that need no resampling, the reference first, in one pass over the row: each
    // pixel's sums stay in registers.
    thread_local std::vector<int> order;
    thread_local std::vector<const uint8_t*> rows;
    thread_local std::vector<const float*> ghostOf;
    order.assign(1, reference);
    bool anyMoved = false;
    for (int k = 0; k < static_cast<int>(plans.size()); ++k) {
      if (k == reference) continue;
      if (plans[k].identity)
        order.push_back(k);
      else
        anyMoved = true;
    }
    const int unmoved = static_cast<int>(order.size());
    still.resize(plans.size());
    rows.assign(unmoved, nullptr);
    ghostOf.assign(unmoved, nullptr);
    for (int f = 0; f < unmoved; ++f) {
      const FramePlan& p = plans[order[f]];
      rows[f] = (*streams)[order[f]]->row(y);
      if (p.ghosts != nullptr && !p.ghosts->value.empty() && ghostRow(*p.ghosts, y, still[order[f]]))
        ghostOf[f] = still[order[f]].data();
    }
    thread_local std::vector<const CodeTables*> stillTables;
    stillTables.resize(unmoved);
    for (int f = 0; f < unmoved; ++f) stillTables[f] = plans[order[f]].codes;
    const StillRow stillRow{width, unmoved, rows.data(), stillTables.data(), ghostOf.data(), testAgreement};
    if (!anyMoved) {
      mergeStillRow(stillRow, out, nullptr, nullptr, nullptr, nullptr);
      return;
    }
    num.resize(n3);
    den.resize(n3);
    refLight.resize(n3);
    refVar.resize(n3);
    refTrust.resize(width);
    doubt.resize(width);
    edge.resize(width);
    mergeStillRow(stillRow, nullptr, num.data(), den.data(), refLight.data(), refVar.data());
    // How much the reference itself counts here: where it does, a moved frame's uncertain
    // interpolation gives way to it; where it is clipped or black, nothing else records.
    const FrameTables& refTables = *plans[reference].tables;
    for (int x = 0; x < width; ++x) {
      const uint8_t* rp = rows[0] + 3 * x;
      const int rm = std::max({rp[0], rp[1], rp[2]}) * kCodeSteps;
      refTrust[x] = refTables.highTaper[rm] * refTables.lowTaper[rm];
      doubt[x] = 0.0f;
      edge[x] = 0.0f;
    }
    for (size_t k = 0; k < plans.size(); ++k) {
      const FramePlan& p = plans[k];
      if (p.identity) continue;
      const FrameTables& t = *p.tables;
      const FrameStream& fs = *(*streams)[k];
      const bool masked = p.ghosts != nullptr && !p.ghosts->value.empty() && ghostRow(*p.ghosts, y, ghost);
      const bool tested = testAgreement;
      const float* rad[3] = {t.radiance[0].data(), t.radiance[1].data(), t.radiance[2].data()};
      const float* nw[3] = {t.noiseWeight[0].data(), t.noiseWeight[1].data(), t.noiseWeight[2].data()};
      const float* hiT = t.highTaper.data();
      const float* loT = t.lowTaper.data();
      const float* trustOf = refTrust.data();
      float* doubtOf = doubt.data();
      float* edgeOf = edge.data();
      const float* codeRad[3] = {p.codes->radiance[0].data(), p.codes->radiance[1].data(),
                                 p.codes->radiance[2].data()};
      const auto accumulate = [&](int x, const ResampledPixel& px, float factor) {
        const float* code = px.code;
        const int m = codeIndex(std::max({code[0], code[1], code[2]}));
        const int idx[3] = {codeIndex(code[0]), codeIndex(code[1]), codeIndex(code[2])};
        // A value interpolated across an edge is uncertain: it gives way to the reference.
        float lo[3], hi[3], var[3];
        for (int c = 0; c < 3; ++c) {
          lo[c] = codeRad[c][px.lo[c]];
          hi[c] = codeRad[c][px.hi[c]];
          var[c] = t.variance[c][idx[c]];
        }
        const float trust = interpolationTrust(lo, hi, var, kEdgeSpread);
        const float uncertain = 1.0f - trustOf[x] * (1.0f - trust);
        doubtOf[x] = std::max(doubtOf[x], 1.0f - uncertain);
        edgeOf[x] = std::max(edgeOf[x], 1.0f - trust);
        float agree = 1.0f;
        if (tested) {
          const float light[3] = {rad[0][idx[0]], rad[1][idx[1]], rad[2][idx[2]]};
          const float variance[3] = {t.variance[0][idx[0]], t.variance[1][idx[1]], t.variance[2][idx[2]]};
          const float lrx[3] = {refLight[3 * x], refLight[3 * x + 1], refLight[3 * x + 2]};
          const float vrx[3] = {refVar[3 * x], refVar[3 * x + 1], refVar[3 * x + 2]};
          agree = agreementOf(disagreement(lrx, vrx, light, variance));
          if (agree == 0.0f) return;
        }
        const float common = hiT[m] * factor;
        for (int c = 0; c < 3; ++c) {
          const int i = idx[c];
          const float w = nw[c][i] * agree * uncertain * (loT[i] * common + kFloor);
          num[3 * x + c] += w * rad[c][i];
          den[3 * x + c] += w;
        }
      };
      const double cx = 0.5 * (width - 1), cy = 0.5 * (height - 1);
      const double c = std::cos(p.transform.angle), s = std::sin(p.transform.angle);
      const double ax = cx - c * cx - s * (y - cy) + p.transform.dx;
      const double ay = cy - s * cx + c * (y - cy) + p.transform.dy;
      const uint8_t* rowPtr[6] = {};
      int rowsAt = -1;
      for (int x = 0; x < width; ++x) {
        const double fx = ax + c * x, fy = ay + s * x;
        if (fx < 0.0 || fy < 0.0 || fx > width - 1 || fy > height - 1) continue;
        // Lanczos-3: it keeps the fine detail that bilinear weights average away, which matters
        // as a frame that disagrees with the reference counts less (blur costs noise).
        const int x0 = std::min(static_cast<int>(fx), width - 1),
                  y0 = std::min(static_cast<int>(fy), height - 1);
        const float* wx = lanczos3.at(static_cast<float>(fx - x0));
        const float* wy = lanczos3.at(static_cast<float>(fy - y0));
        int xs[6];
        if (x0 >= 2 && x0 + 3 < width) {
          for (int i = 0; i < 6; ++i) xs[i] = 3 * (x0 - 2 + i);
        } else {
          for (int i = 0; i < 6; ++i) xs[i] = 3 * std::clamp(x0 - 2 + i, 0, width - 1);
        }
        // The six rows change only where the row being read changes (rarely along a row).
        if (y0 != rowsAt) {
          for (int j = 0; j < 6; ++j) rowPtr[j] = fs.row(std::clamp(y0 - 2 + j, 0, height - 1));
          rowsAt = y0;
        }
        ResampledPixel px;
        resampleLanczos3(rowPtr, xs, wx, wy, px);
        accumulate(x, px, masked ? ghost[x] : 1.0f);
      }
    }
    // Where a moved frame's value was in doubt, the reference's channels near black count as
    // much as the doubt (they are left out otherwise for their coarse codes): else a moved
    // frame would still outweigh them there by its floor weight and longer exposure.
    const uint8_t* refRow = rows[0];
    for (int x = 0; x < width; ++x) {
      if (doubt[x] <= 0.0f) continue;
      const uint8_t* rp = refRow + 3 * x;
      const float hiT = refTables.highTaper[std::max({rp[0], rp[1], rp[2]}) * kCodeSteps];
      for (int c = 0; c < 3; ++c) {
        const int i = rp[c] * kCodeSteps;
        const float want = doubt[x];
        if (want <= refTables.lowTaper[i]) continue;
        const float extra = refTables.noiseWeight[c][i] * (want - refTables.lowTaper[i]) * hiT;
        // Code 0 stands for anything below half a code: its middle, not zero.
        num[3 * x + c] += extra * refTables.radiance[c][std::max(i, kCodeSteps / 4)];
        den[3 * x + c] += extra;
      }
    }
    for (size_t i = 0; i < n3; ++i) out[i] = num[i] / den[i];
    // Where the reference clips a pixel's brightest channel, only moved frames record it, soft
    // where they were interpolated across an edge; the reference's channels that are not
    // clipped hold that edge in place, and count as much as the interpolation is in doubt
    // (with the test against the reference: the reference's geometry prevails).
    for (int x = 0; testAgreement && x < width; ++x) {
      if (edge[x] <= 0.0f) continue;
      const uint8_t* rp = refRow + 3 * x;
      const float g = (1.0f - refTables.highTaper[std::max({rp[0], rp[1], rp[2]}) * kCodeSteps]) * edge[x];
      if (g <= 0.0f) continue;
      float use[3];
      for (int c = 0; c < 3; ++c) {
        const int i = rp[c] * kCodeSteps;
        use[c] = refTables.highTaper[i] * refTables.lowTaper[i];
      }
      for (int c = 0; c < 3; ++c) out[3 * x + c] += g * use[c] * (refLight[3 * x + c] - out[3 * x + c]);
    }
  }
};

}  // namespace

BracketReport mergeBracket(const std::vector<BracketFrame>& frames, int reference,
                           const BracketOptions& options, MergeSink& sink) {
  BracketReport report;
  const int n = static_cast<int>(frames.size());
  if (n < 2 || reference < 0 || reference >= n) {
    report.status = BracketStatus::TooFewFrames;
    return report;
  }
  report.transforms.assign(frames.size(), RigidTransform{});
  report.aligned.assign(frames.size(), false);
  const auto fail = [&](BracketStatus status, int frame) {
    report.status = status;
    report.frame = frame;
    return report;
  };

  // Headers: readable, upright, one size.
  std::vector<JpegHeader> headers(frames.size());
  for (int k = 0; k < n; ++k) {
    const JpegProbe probe = probeJpeg(frames[k].path, options.maxPixels);
    if (probe.status != JpegStatus::Ok) {
      report.decoderMessage = probe.message;
      return fail(fromJpeg(probe.status), k);
    }
    headers[k] = probe.header;
  }
  const auto orientedSize = [&](const JpegHeader& h) {
    const bool turned = !options.storedOrientation && h.orientation >= 5 && h.orientation <= 8;
    return std::pair{turned ? h.height : h.width, turned ? h.width : h.height};
  };
  for (int k = 0; k < n; ++k)
    if (orientedSize(headers[k]) != orientedSize(headers[reference]))
      return fail(BracketStatus::SizeMismatch, k);
  for (int k = 0; k < n; ++k) {
    if (headers[k].components != 1 && headers[k].components != 3) return fail(BracketStatus::Unsupported, k);
    if (!options.storedOrientation && !isUpright(headers[k])) return fail(BracketStatus::Rotated, k);
  }
  const int width = headers[reference].width, height = headers[reference].height;
  report.width = width;
  report.height = height;

  // Each frame is decoded whole on its own thread into a ring of rows. The reference's decoder
  // starts at once (it is never moved) and the others' once the alignment is known, while the
  // small versions, the alignment, the response and the ghosts are worked out: the rings hold
  // at least kEarlyRows rows, so that the decoders can use what those steps leave of the cores.
  Merger merger;
  merger.width = width;
  merger.height = height;
  merger.reference = reference;
  merger.testAgreement = options.deghost;
  merger.plans.resize(frames.size());
  std::vector<std::unique_ptr<FrameStream>> streams(frames.size());
  merger.streams = &streams;
  const auto stopAll = [&] {
    for (auto& s : streams)
      if (s) s->halt();
  };
  // Opens frame k's decoder and starts its thread (its plan's transform set); false on failure.
  const auto startStream = [&](int k) {
    auto s = std::make_unique<FrameStream>();
    JpegStatus status = s->reader.open(frames[k].path, options.maxPixels);
    if (status == JpegStatus::Ok) status = s->reader.start();
    if (status != JpegStatus::Ok) {
      report.decoderMessage = s->reader.errorMessage();
      stopAll();
      report.status = fromJpeg(status);
      report.frame = k;
      return false;
    }
    s->width = width;
    s->height = height;
    s->stride = static_cast<size_t>(width) * 3;
    int band = 0;
    for (int y0 = 0; y0 < height; y0 += kChunkRows) {
      int lo, hi;
      merger.rowsNeeded(k, y0, std::min(y0 + kChunkRows, height) - 1, lo, hi);
      band = std::max(band, hi - lo + 1);
    }
    s->capacity = std::min(height, std::max(band + kChunkRows + kDecodeBatch, kEarlyRows));
    // Not cleared: every row is decoded before it is read (the decoder's thread touches the
    // pages first).
    s->ring.reset(new uint8_t[static_cast<size_t>(s->capacity) * s->stride]);
    if (s->reader.pixelBytes() == 1) s->greyRow.resize(s->reader.rowBytes());
    try {
      s->thread = std::thread([p = s.get()] { p->run(); });
    } catch (const std::system_error&) {
      // No thread to spare: the merge decodes the frame's rows itself as it needs them.
    }
    streams[k] = std::move(s);
    return true;
  };
  if (!startStream(reference)) return report;

  // Small versions, decoded in parallel.
  const int scale = previewScale(width);
  std::vector<SmallImage> small(frames.size());
  std::vector<JpegStatus> smallStatus(frames.size(), JpegStatus::Ok);
  runParts(
      n, [&](int k) { smallStatus[k] = decodePreview(frames[k].path, scale, small[k], options.maxPixels); });
  for (int k = 0; k < n; ++k)
    if (smallStatus[k] != JpegStatus::Ok) {
      stopAll();
      return fail(fromJpeg(smallStatus[k]), k);
    }

  // Alignment to the reference, on the small images, in parallel.
  std::vector<RigidTransform> smallTransforms(frames.size());
  if (options.align) {
    // One byte a frame: the threads must not write bits of one word (std::vector<bool>).
    std::vector<char> aligned(frames.size(), 0);
    runParts(n, [&](int k) {
      if (k == reference) return;
      const Alignment a = estimateAlignment(small[reference], small[k]);
      if (a.ok) {
        smallTransforms[k] = a.transform;
        aligned[k] = 1;
      }
    });
    for (int k = 0; k < n; ++k) report.aligned[k] = aligned[k] != 0;
  }
  for (int k = 0; k < n; ++k) {
    report.transforms[k] = scaledTransform(smallTransforms[k], static_cast<double>(width) / small[k].width);
    // A transform that moves no pixel by more than a quarter of a pixel is none: the estimate
    // is not finer than about a hundredth of a small pixel, which is a tenth of a pixel of a
    // large frame, and resampling costs time and a little sharpness.
    const RigidTransform& t = report.transforms[k];
    if (std::abs(t.dx) + std::abs(t.angle) * height < kLeastMove &&
        std::abs(t.dy) + std::abs(t.angle) * width < kLeastMove)
      report.transforms[k] = RigidTransform{};
  }

  for (int k = 0; k < n; ++k) {
    if (k == reference) continue;
    merger.plans[k].transform = report.transforms[k];
    merger.plans[k].identity = isIdentity(report.transforms[k]);
    if (!startStream(k)) return report;
  }

  // The camera response.
  std::vector<double> stops(frames.size());
  for (int k = 0; k < n; ++k) stops[k] = frames[k].stops;
  InverseResponse response = srgbInverseResponse();
  report.responseUsed = options.response;
  if (options.response == ResponseMode::Linear) {
    response = linearInverseResponse();
  } else if (options.response == ResponseMode::Auto) {
    const ResponseRecovery recovery =
        recoverInverseResponse(collectPairs(small, smallTransforms, stops, reference));
    if (recovery.ok) {
      response = recovery.response;
      report.responseRecovered = !recovery.srgbExplainsBest;
      if (recovery.srgbExplainsBest) report.responseUsed = ResponseMode::Srgb;
      report.responseResidual = recovery.residualStops;
    } else {
      report.responseUsed = ResponseMode::Srgb;
      report.responseWarning = recovery.reason;
    }
  }

  // Lookup tables per frame.
  const double minStops = *std::min_element(stops.begin(), stops.end());
  const double maxStops = *std::max_element(stops.begin(), stops.end());
  const double scaleOut = std::exp2(options.exposureEv);
  std::vector<FrameTables> tables(frames.size());
  std::vector<double> relative(frames.size());
  for (int k = 0; k < n; ++k) {
    relative[k] = std::exp2(stops[k] - stops[reference]);
    FrameRole role{stops[k] == minStops, stops[k] == maxStops};
    tables[k] = buildFrameTables(response, relative[k], role, scaleOut);
  }

  // Ghosts, on the small images.
  std::vector<GhostMask> ghosts(frames.size());
  if (options.deghost) {
    std::vector<GhostInput> inputs(frames.size());
    for (int k = 0; k < n; ++k) inputs[k] = {&small[k], smallTransforms[k], &tables[k], relative[k]};
    ghosts = detectGhosts(inputs, reference, std::clamp(options.threads, 1, 16));
  }
  const int smallScale = static_cast<int>(std::lround(static_cast<double>(width) / small[reference].width));
  small.clear();
  small.shrink_to_fit();

  // The streamed merge (the decoders started above).
  merger.smallScale = std::max(1, smallScale);
  std::vector<CodeTables> codes(frames.size());
  for (int k = 0; k < n; ++k) {
    codes[k] = codeTables(tables[k]);
    merger.plans[k].tables = &tables[k];
    merger.plans[k].codes = &codes[k];
    merger.plans[k].ghosts = &ghosts[k];
  }

  if (!sink.begin(width, height)) {
    stopAll();
    return fail(BracketStatus::SinkFailed, -1);
  }
  const int workers = std::clamp(options.threads, 1, 16);
  // Two chunks: the sink takes one on its own thread while the next is merged.
  std::array<std::vector<float>, 2> chunks;
  for (auto& c : chunks) c.resize(static_cast<size_t>(kChunkRows) * width * 3);
  std::thread writer;
  bool written = true;
  const auto waitWriter = [&] {
    if (writer.joinable()) writer.join();
    return written;
  };
  for (int y0 = 0, index = 0; y0 < height; y0 += kChunkRows, ++index) {
    const int y1 = std::min(y0 + kChunkRows, height) - 1;
    for (int k = 0; k < n; ++k) {
      int lo, hi;
      merger.rowsNeeded(k, y0, y1, lo, hi);
      streams[k]->release(lo);
      if (!streams[k]->waitFor(hi)) {
        report.decoderMessage = streams[k]->reader.errorMessage();
        waitWriter();
        stopAll();
        return fail(BracketStatus::DecodeFailed, k);
      }
    }
    const int rows = y1 - y0 + 1;
    std::vector<float>& chunk = chunks[index % 2];
    const auto work = [&](int part) {
      for (int y = y0 + part; y <= y1; y += workers)
        merger.mergeRow(y, chunk.data() + static_cast<size_t>(y - y0) * width * 3);
    };
    runParts(std::min(workers, rows), work);
    if (!waitWriter()) {
      stopAll();
      return fail(BracketStatus::SinkFailed, -1);
    }
    const auto write = [&sink, &written, &chunk, rows] { written = sink.rows(chunk.data(), rows); };
    try {
      writer = std::thread(write);
    } catch (const std::system_error&) {
      write();  // no thread to spare: the sink takes the chunk before the next is merged
    }
  }
  if (!waitWriter()) {
    stopAll();
    return fail(BracketStatus::SinkFailed, -1);
  }
  for (auto& s : streams) {
    s->halt();
    report.decodeWarnings += s->reader.warningCount();
  }
  if (!sink.finish()) return fail(BracketStatus::SinkFailed, -1);
  return report;
}

namespace {

class RadianceSink : public MergeSink {
 public:
  explicit RadianceSink(RadianceWriter& writer) : writer_(writer) {}
  bool begin(int width, int height) override {
    writer_.statePrimaries(true);
    return writer_.begin(width, height);
  }
  bool rows(const float* rgb, int rows) override { return writer_.writeFloatRows(rgb, rows); }
  bool finish() override { return writer_.finish(); }

 private:
  RadianceWriter& writer_;
};

}  // namespace

BracketReport mergeBracketToRadiance(const std::vector<BracketFrame>& frames, int reference,
                                     const BracketOptions& options, RadianceWriter& writer) {
  RadianceSink sink(writer);
  return mergeBracket(frames, reference, options, sink);
}
