#!/usr/bin/python3
"""Makes an exposure bracket of JPEGs with known ground truth from a real HDR scene.

Model of a camera: auto exposure puts the scene's median luminance at mid-grey (0.18 of clipping)
in the 0 EV frame; frame i gets 2^EV_i times the light (its Exif ExposureTime is base * 2^EV_i, the
f-number and ISO stay); the sensor adds shot noise (Poisson in electrons, full well = clipping)
and read noise (Gaussian, electrons); the camera clips, applies its tone curve, quantises to
8 bits and saves a baseline JPEG (quality 95 by default) with Exif. Variants:
  steady    all frames share the reference frame's geometry;
  handheld  each non-reference frame is shifted by up to --max-shift px in x and y and rotated
            by up to --max-rotation degrees about the centre (sub-pixel, deringed Lanczos in
            linear light); the truth keeps the reference frame's geometry;
  ghost     an object (a soft-edged disc cut from elsewhere in the scene) moves between frames;
            the truth has it where the reference frame has it.
The reference frame is the one nearest 0 EV; it is written first (frame0_*.jpg).

Output folder: frame<k>_ev<EV>.jpg, truth.npy (float32 H x W x 3, linear RGB, the reference
frame's exposure before noise: 1.0 = clipping), mask.npy (bool H x W: pixels the bracket could
record: not clipped in every frame and above the noise floor in at least one), meta.json.

Usage: gen_bracket.py SCENE.exr OUT_DIR [--ev=-2,0,2] [--curve=srgb] [--kind=steady] [--seed=1]
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
from fractions import Fraction

os.environ.setdefault("OPENCV_IO_ENABLE_OPENEXR", "1")
import cv2  # noqa: E402
import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from curves import get_curve  # noqa: E402
from exif import exif_block, insert_exif  # noqa: E402

LUMA = np.array([0.2126, 0.7152, 0.0722], dtype=np.float32)  # Rec. 709 / sRGB primaries


def read_scene(path):
    img = cv2.imread(path, cv2.IMREAD_UNCHANGED | cv2.IMREAD_ANYDEPTH | cv2.IMREAD_ANYCOLOR)
    if img is None:
        raise SystemExit(f"cannot read {path} (OpenEXR needs OPENCV_IO_ENABLE_OPENEXR=1)")
    if img.ndim == 2:
        img = np.repeat(img[:, :, None], 3, axis=2)
    img = img[:, :, 2::-1].astype(np.float32)  # BGR(A) -> RGB
    return np.nan_to_num(np.maximum(img, 0.0), nan=0.0, posinf=0.0)


def rigid(angle_deg, dx, dy, w, h):
    """2x3 matrix: rotation by angle about the image centre, then shift (dx, dy)."""
    m = cv2.getRotationMatrix2D(((w - 1) / 2.0, (h - 1) / 2.0), angle_deg, 1.0)
    m[0, 2] += dx
    m[1, 2] += dy
    return m


def warp(scene, m):
    """Warps linear light with Lanczos, clamped to the bilinear warp of the 3x3 local min/max so
    that bright sources do not ring into negative or overshooting halos."""
    h, w = scene.shape[:2]
    flags = dict(dsize=(w, h), borderMode=cv2.BORDER_REFLECT)
    k = np.ones((3, 3), np.uint8)
    out = cv2.warpAffine(scene, m, flags=cv2.INTER_LANCZOS4, **flags)
    lo = cv2.warpAffine(cv2.erode(scene, k), m, flags=cv2.INTER_LINEAR, **flags)
    hi = cv2.warpAffine(cv2.dilate(scene, k), m, flags=cv2.INTER_LINEAR, **flags)
    return np.clip(out, lo, hi)


def paste_object(scene, obj, alpha, cx, cy):
    h, w = scene.shape[:2]
    r = obj.shape[0] // 2
    out = scene.copy()
    y0, x0 = cy - r, cx - r
    ys, xs = slice(max(y0, 0), min(y0 + obj.shape[0], h)), slice(max(x0, 0), min(x0 + obj.shape[1], w))
    oy, ox = slice(ys.start - y0, ys.stop - y0), slice(xs.start - x0, xs.stop - x0)
    a = alpha[oy, ox, None]
    out[ys, xs] = out[ys, xs] * (1 - a) + obj[oy, ox] * a
    return out


def encode_jpeg(rgb, quality, subsampling):
    """Baseline JPEG bytes: with cjpeg (libjpeg-turbo) for the chroma subsampling asked for, else
    OpenCV's encoder (4:2:0)."""
    if shutil.which("cjpeg"):
        h, w = rgb.shape[:2]
        ppm = b"P6\n%d %d\n255\n" % (w, h) + np.ascontiguousarray(rgb).tobytes()
        sample = {"444": "1x1", "422": "2x1", "420": "2x2"}[subsampling]
        return subprocess.run(["cjpeg", "-quality", str(quality), "-sample", sample, "-dct", "int"],
                              input=ppm, stdout=subprocess.PIPE, check=True).stdout
    ok, jpg = cv2.imencode(".jpg", rgb[:, :, ::-1], [cv2.IMWRITE_JPEG_QUALITY, quality,
                                                      cv2.IMWRITE_JPEG_PROGRESSIVE, 0])
    assert ok
    return jpg.tobytes()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("scene")
    ap.add_argument("out")
    ap.add_argument("--ev", default="-2,0,2", help="exposure values, comma separated")
    ap.add_argument("--curve", default="srgb", help="srgb|gamma22|filmic|contrast|log|linear|FILE.csv")
    ap.add_argument("--kind", default="steady", choices=["steady", "handheld", "ghost"])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--size", help="WxH: resize the scene first (e.g. 6144x3072 for speed runs)")
    ap.add_argument("--margin", type=int, default=16, help="px cropped from each side after warping")
    ap.add_argument("--max-shift", type=float, default=6.0)
    ap.add_argument("--max-rotation", type=float, default=0.5, help="degrees")
    ap.add_argument("--full-well", type=float, default=12000.0, help="electrons at clipping")
    ap.add_argument("--read-noise", type=float, default=3.0, help="electrons RMS")
    ap.add_argument("--noise", type=float, default=1.0, help="noise multiplier (0 = none)")
    ap.add_argument("--quality", type=int, default=95)
    ap.add_argument("--subsampling", default="422", choices=["444", "422", "420"],
                    help="JPEG chroma subsampling (4:2:2 as most cameras)")
    ap.add_argument("--base-time", default="1/60", help="ExposureTime of the 0 EV frame, s")
    ap.add_argument("--f-number", type=float, default=8.0)
    ap.add_argument("--iso", type=int, default=100)
    ap.add_argument("--no-bias", action="store_true", help="do not write ExposureBiasValue")
    a = ap.parse_args()

    rng = np.random.default_rng(a.seed)
    curve = get_curve(a.curve)
    evs = [float(v) for v in a.ev.split(",")]
    scene = read_scene(a.scene)
    if a.size:
        w, h = (int(v) for v in a.size.lower().split("x"))
        w0, h0 = w + 2 * a.margin, h + 2 * a.margin
        scene = cv2.resize(scene, (w0, h0), interpolation=cv2.INTER_CUBIC if w0 > scene.shape[1] else cv2.INTER_AREA)
        scene = np.maximum(scene, 0.0)
    H0, W0 = scene.shape[:2]
    m = a.margin
    crop = lambda img: img[m:H0 - m, m:W0 - m]

    # Auto exposure: the scene's median luminance to mid-grey at 0 EV.
    lum = scene @ LUMA
    med = float(np.median(lum[lum > 0]))
    scene *= np.float32(0.18 / med)

    ref = min(range(len(evs)), key=lambda i: (abs(evs[i]), -evs[i]))
    order = [ref] + [i for i in range(len(evs)) if i != ref]
    base = Fraction(a.base_time)
    times = [base * (Fraction(2) ** int(e)) if float(e).is_integer()
             else Fraction(base * 2 ** e).limit_denominator(100000) for e in evs]
    gains = [float(t / times[ref]) for t in times]

    # Ghost: a disc from elsewhere in the scene, a stop above mid-grey, walking along x.
    ghost = None
    if a.kind == "ghost":
        r = max(8, H0 // 10)
        yy, xx = np.mgrid[-r:r + 1, -r:r + 1]
        dist = np.sqrt(xx ** 2 + yy ** 2)
        alpha = np.clip((r - dist) / 3.0, 0, 1).astype(np.float32)
        sy, sx = int(rng.integers(r, H0 - r)), int(rng.integers(r, W0 - r))
        obj = scene[sy - r:sy + r + 1, sx - r:sx + r + 1].copy()
        olum = float(np.median(obj @ LUMA)) or 1e-3
        obj *= np.float32(0.36 / olum)
        cy = int(rng.integers(H0 // 3, 2 * H0 // 3))
        cx0 = int(rng.integers(W0 // 4, W0 // 2))
        step = int(1.5 * r)
        ghost = dict(radius=r, source=[sx - m, sy - m], centres={})
        ghost["obj"], ghost["alpha"] = obj, alpha

    os.makedirs(a.out, exist_ok=True)
    frames, geom = [], []
    for k, i in enumerate(order):
        s = scene
        if ghost is not None:
            cx = int(np.clip(cx0 + (i - ref) * step, ghost["radius"], W0 - ghost["radius"] - 1))
            ghost["centres"][str(i)] = [cx - m, cy - m]
            s = paste_object(s, ghost["obj"], ghost["alpha"], cx, cy)
        mat = np.float64([[1, 0, 0], [0, 1, 0]])
        if a.kind == "handheld" and i != ref:
            ang = float(rng.uniform(-a.max_rotation, a.max_rotation))
            dx, dy = (float(v) for v in rng.uniform(-a.max_shift, a.max_shift, 2))
            mat = rigid(ang, dx, dy, W0, H0)
            s = warp(s, mat)
            # The frame's content is the reference's rotated by angle_deg (counter-clockwise,
            # about the centre) and then shifted by (dx, dy) px.
            geom.append(dict(frame=k, angle_deg=ang, dx=dx, dy=dy))
        if i == ref:
            truth = crop(s).copy()
        lin = crop(s) * np.float32(gains[i])
        if a.noise > 0:
            e = np.clip(lin, 0, 2.0) * np.float32(a.full_well)
            e = rng.poisson(e).astype(np.float32)
            e += rng.normal(0.0, a.read_noise, e.shape).astype(np.float32)
            lin = lin + np.float32(a.noise) * (e / np.float32(a.full_well) - lin)
        code = np.clip(np.rint(curve(np.clip(lin, 0.0, 1.0)) * 255.0), 0, 255).astype(np.uint8)
        jpg = encode_jpeg(code, a.quality, a.subsampling)
        name = f"frame{k}_ev{evs[i]:+g}.jpg"
        app1 = exif_block(times[i], a.f_number, a.iso, None if a.no_bias else evs[i],
                          datetime=f"2026:01:01 12:00:{k:02d}",
                          width=code.shape[1], height=code.shape[0])
        with open(os.path.join(a.out, name), "wb") as f:
            f.write(insert_exif(jpg, app1))
        frames.append(dict(file=name, ev=evs[i], exposure_time=f"{times[i].numerator}/{times[i].denominator}",
                           exposure_time_s=float(times[i]), gain=gains[i]))
        del lin, code

    # Pixels the bracket could record, judged in the reference geometry on the noiseless light:
    # not clipped (every channel below 0.97) in at least one frame, and above the noise floor
    # (luminance SNR >= 3 and at least 3 codes above black) in at least one frame.
    tl = truth @ LUMA
    tmax = truth.max(axis=2)
    unclipped = np.zeros(tl.shape, bool)
    above = np.zeros(tl.shape, bool)
    snr3 = (9 + math.sqrt(81 + 36 * a.read_noise ** 2)) / 2 / a.full_well  # S/sqrt(S+r^2) = 3
    for g in gains:
        unclipped |= tmax * g < 0.97
        v = tl * g
        above |= (v >= snr3) & (curve(np.clip(v, 0, 1)) * 255 >= 3)
    mask = unclipped & above

    np.save(os.path.join(a.out, "truth.npy"), truth.astype(np.float32))
    np.save(os.path.join(a.out, "mask.npy"), mask)
    meta = dict(scene=os.path.abspath(a.scene), kind=a.kind, curve=a.curve, seed=a.seed, evs=evs,
                reference=frames[0]["file"], frames=frames, size=[truth.shape[1], truth.shape[0]],
                full_well=a.full_well, read_noise=a.read_noise, noise=a.noise, quality=a.quality, subsampling=a.subsampling,
                f_number=a.f_number, iso=a.iso, median_to=0.18, margin=m,
                recordable_fraction=float(mask.mean()), transforms=geom)
    if ghost is not None:
        meta["ghost"] = {k: v for k, v in ghost.items() if k not in ("obj", "alpha")}
    with open(os.path.join(a.out, "meta.json"), "w") as f:
        json.dump(meta, f, indent=1)


if __name__ == "__main__":
    main()
