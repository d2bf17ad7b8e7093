#!/usr/bin/python3
"""Scores a merged HDR image against a bracket's ground truth.

Over the pixels the bracket could record (mask.npy; for hand-held brackets also minus a border as
wide as the largest shift plus rotation, which no frame but the reference covers):
  stops    RMS of log2(result luminance) - log2(truth luminance) after one global scale, fitted
           by least squares in the log domain (i.e. the standard deviation of the log2 ratio);
  degrees  mean angle between the result's and the truth's RGB vectors.
A pixel's log2 error counts at most 8 stops from the fitted scale; a result pixel with zero,
negative or non-finite luminance counts as 8 stops (and is reported as "bad"). Input: Radiance .hdr, OpenEXR, .pfm, .tif, or .npy (RGB).

Usage: score.py BRACKET_DIR RESULT [--json]
"""
import json
import math
import os
import sys

os.environ.setdefault("OPENCV_IO_ENABLE_OPENEXR", "1")
import cv2  # noqa: E402
import numpy as np  # noqa: E402

LUMA = np.array([0.2126, 0.7152, 0.0722], dtype=np.float64)
CAP = 8.0


def read_result(path):
    if path.endswith(".npy"):
        img = np.load(path)
    else:
        img = cv2.imread(path, cv2.IMREAD_UNCHANGED | cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR)
        if img is None:
            raise ValueError(f"cannot read {path}")
        if img.ndim == 2:
            img = np.repeat(img[:, :, None], 3, axis=2)
        img = img[:, :, 2::-1]
    return img.astype(np.float64)


def load_bracket(bracket):
    truth = np.load(os.path.join(bracket, "truth.npy")).astype(np.float64)
    mask = np.load(os.path.join(bracket, "mask.npy"))
    with open(os.path.join(bracket, "meta.json")) as f:
        meta = json.load(f)
    if meta.get("kind") == "handheld":
        w, h = meta["size"]
        rot = math.radians(max([abs(t["angle_deg"]) for t in meta["transforms"]] + [0]))
        shift = max([max(abs(t["dx"]), abs(t["dy"])) for t in meta["transforms"]] + [0])
        b = int(math.ceil(shift + rot * max(w, h) / 2 + 2))
        mask = mask.copy()
        mask[:b], mask[-b:], mask[:, :b], mask[:, -b:] = False, False, False, False
    return truth, mask, meta


def score(result, truth, mask):
    if result.shape != truth.shape:
        raise ValueError(f"size {result.shape[1]}x{result.shape[0]}, truth {truth.shape[1]}x{truth.shape[0]}")
    r = result[mask]
    t = truth[mask]
    yr, yt = r @ LUMA, t @ LUMA
    bad = ~np.isfinite(yr) | (yr <= 0)
    d = np.log2(np.where(bad, 1.0, yr)) - np.log2(np.maximum(yt, 1e-30))
    # One pixel's error counts at most CAP stops from the fitted scale (a zero, negative or
    # non-finite result counts as CAP): else a handful of such pixels would be the whole score.
    centre = float(np.median(d[~bad])) if (~bad).any() else 0.0
    d = np.where(bad, centre - CAP, np.clip(d, centre - CAP, centre + CAP))
    stops = float(np.sqrt(np.mean((d - d.mean()) ** 2)))
    rc = np.where(np.isfinite(r), np.maximum(r, 0.0), 0.0)
    dot = np.sum(rc * t, axis=1)
    nr, nt = np.linalg.norm(rc, axis=1), np.linalg.norm(t, axis=1)
    cos = np.where((nr > 0) & (nt > 0), dot / np.maximum(nr * nt, 1e-300), 0.0)
    degrees = float(np.degrees(np.arccos(np.clip(cos, -1.0, 1.0))).mean())
    # Diagnostic only: the same RMS without the worst 1 % of pixels (saturated colours and dark
    # pixels beside highlights, where chroma subsampling and JPEG ringing dominate).
    ad = np.sort(np.abs(d - d.mean()))
    trimmed = float(np.sqrt(np.mean(ad[:max(1, int(len(ad) * 0.99))] ** 2)))
    return dict(stops=stops, stops_p99=trimmed, degrees=degrees, bad=float(bad.mean()), pixels=int(mask.sum()),
                scale_log2=float(-d.mean()))


def score_file(bracket, result_path):
    truth, mask, _ = load_bracket(bracket)
    return score(read_result(result_path), truth, mask)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    s = score_file(sys.argv[1], sys.argv[2])
    if "--json" in sys.argv:
        print(json.dumps(s))
    else:
        print(f"{s['stops']:.4f} stops RMS, {s['degrees']:.3f} degrees mean, "
              f"{100 * s['bad']:.3f} % non-positive, {s['pixels']} pixels")
