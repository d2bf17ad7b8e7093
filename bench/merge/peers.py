"""The merging tools compared, each as a function (bracket_dir, meta, work_dir) -> RGB float image
(H x W x 3, linear, any scale). External tools write a file that is read back.

quillet runs with its defaults (response auto, alignment on, ghost removal on) unless a variant
says otherwise; the executable comes from $QUILLET (skipped, with a note, when it is missing or
has no --merge)."""
import glob
import os
import shutil
import subprocess

os.environ.setdefault("OPENCV_IO_ENABLE_OPENEXR", "1")
import cv2  # noqa: E402
import numpy as np  # noqa: E402

from curves import get_curve, srgb_inverse  # noqa: E402
from score import read_result  # noqa: E402

LHDR = shutil.which("luminance-hdr-cli")


class Skip(Exception):
    pass


def frames_by_time(bracket, meta):
    fr = sorted(meta["frames"], key=lambda f: f["exposure_time_s"])
    imgs = [cv2.imread(os.path.join(bracket, f["file"]), cv2.IMREAD_COLOR) for f in fr]
    times = np.array([f["exposure_time_s"] for f in fr], dtype=np.float32)
    return fr, imgs, times


def bgr2rgb(img):
    return np.ascontiguousarray(img[:, :, ::-1]).astype(np.float64)


def cv_debevec(bracket, meta, work):
    _, imgs, times = frames_by_time(bracket, meta)
    resp = cv2.createCalibrateDebevec().process(imgs, times)
    return bgr2rgb(cv2.createMergeDebevec().process(imgs, times, resp))


def cv_robertson(bracket, meta, work):
    _, imgs, times = frames_by_time(bracket, meta)
    resp = cv2.createCalibrateRobertson().process(imgs, times)
    return bgr2rgb(cv2.createMergeRobertson().process(imgs, times, resp))


def srgb_response():
    codes = np.arange(256, dtype=np.float64) / 255.0
    lin = srgb_inverse(codes)
    lin[0] = lin[1] / 2  # MergeDebevec takes the log of the response
    return np.repeat(lin.reshape(256, 1, 1), 3, axis=2).astype(np.float32)


def cv_debevec_srgb(bracket, meta, work):
    _, imgs, times = frames_by_time(bracket, meta)
    return bgr2rgb(cv2.createMergeDebevec().process(imgs, times, srgb_response()))


def cv_mtb_debevec(bracket, meta, work):
    _, imgs, times = frames_by_time(bracket, meta)
    aligned = [i.copy() for i in imgs]
    # AlignMTB aligns every frame to the middle one of the list: the 0 EV frame of a -2/0/+2 bracket.
    cv2.createAlignMTB().process(imgs, aligned)
    resp = cv2.createCalibrateDebevec().process(aligned, times)
    return bgr2rgb(cv2.createMergeDebevec().process(aligned, times, resp))


def oracle(bracket, meta, work):
    """Not a peer: the plain weighted merge with the TRUE camera curve and exposures (hat weights
    times exposure, frames with a clipped channel left out). A rough floor of what the bracket's
    JPEG and noise losses allow a simple merge."""
    curve = get_curve(meta["curve"])
    x = np.linspace(0, 1, 4097)
    inv = lambda c: np.interp(c, curve(x), x)
    num = den = 0
    for f in meta["frames"]:
        c = cv2.imread(os.path.join(bracket, f["file"]), cv2.IMREAD_COLOR)[:, :, ::-1].astype(np.float64) / 255
        lin = inv(c) / f["gain"]
        hat = np.clip(np.minimum(c, 1 - c) * 2, 0, 1).min(axis=2, keepdims=True)
        w = np.where(c.max(axis=2, keepdims=True) < 250 / 255, hat * f["gain"] + 1e-9, 1e-12)
        num, den = num + w * lin, den + w
    return num / den


def _lhdr(bracket, meta, work, extra):
    if not LHDR:
        raise Skip("luminance-hdr-cli is not installed (scripts/setup)")
    out = os.path.join(work, "lhdr.hdr")
    if os.path.exists(out):
        os.remove(out)
    files = [os.path.join(bracket, f["file"]) for f in sorted(meta["frames"], key=lambda f: f["exposure_time_s"])]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([LHDR, *extra, "-s", out, *files], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True, timeout=600)
    return read_result(out)


def lhdr_default(bracket, meta, work):
    return _lhdr(bracket, meta, work, [])


def lhdr_srgb(bracket, meta, work):
    return _lhdr(bracket, meta, work, ["--hdrResponseCurve", "srgb"])


def quillet_status(exe):
    """None when exe can merge, else the reason it is skipped."""
    if not exe:
        return "no quillet executable given (QUILLET=... or --quillet)"
    if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
        return f"{exe} does not exist"
    try:
        h = subprocess.run([exe, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=30, env=quillet_env()).stdout.decode(errors="replace")
    except Exception as e:  # noqa: BLE001
        return f"{exe} --help failed: {e}"
    if "--merge" in h.lower():
        return None
    # The short help does not list every option, and unknown options are ignored: look for the
    # option's name in the executable itself.
    with open(exe, "rb") as f:
        body = f.read()
    return None if b"--MERGE" in body or b"--merge" in body else f"{exe} has no --merge option yet"


_env = None


def quillet_env():
    """Defaults only: a config and runtime folder of these runs alone."""
    global _env
    if _env is None:
        import atexit
        import tempfile
        d = tempfile.mkdtemp(prefix="mergebench-")
        atexit.register(shutil.rmtree, d, ignore_errors=True)
        for sub in ("config", "run", "cache"):
            os.makedirs(os.path.join(d, sub), mode=0o700)
        _env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(d, "config"),
                    XDG_RUNTIME_DIR=os.path.join(d, "run"), XDG_CACHE_HOME=os.path.join(d, "cache"))
    return _env


def quillet_command(exe, bracket, meta, outdir, extra=()):
    ref = meta["reference"]
    others = [f["file"] for f in meta["frames"] if f["file"] != ref]
    return [exe, "-q", "-i", os.path.join(bracket, ref),
            *[f"--merge={os.path.join(bracket, o)}" for o in others], "-o", outdir, *extra]


def _quillet(extra):
    def run(bracket, meta, work):
        exe = os.environ.get("QUILLET", "")
        why = quillet_status(exe)
        if why:
            raise Skip(why)
        outdir = os.path.join(work, "quillet")
        shutil.rmtree(outdir, ignore_errors=True)
        os.makedirs(outdir)
        p = subprocess.run(quillet_command(exe, bracket, meta, outdir, extra), env=quillet_env(),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        found = glob.glob(os.path.join(outdir, "*.hdr"))
        if p.returncode != 0 or not found:
            raise RuntimeError(f"quillet exit {p.returncode}: {p.stdout.decode(errors='replace')[-300:]}")
        return read_result(found[0])
    return run


quillet_default = _quillet([])
quillet_srgb = _quillet(["--merge-response=srgb"])

# Column order of the tables: (key, heading, function).
TOOLS = [
    ("quillet", "quillet", quillet_default),
    ("quillet_srgb", "quillet sRGB response", quillet_srgb),
    ("cv_debevec", "OpenCV Debevec", cv_debevec),
    ("cv_robertson", "OpenCV Robertson", cv_robertson),
    ("cv_debevec_srgb", "OpenCV Debevec, sRGB response", cv_debevec_srgb),
    ("cv_mtb_debevec", "OpenCV MTB + Debevec", cv_mtb_debevec),
    ("lhdr", "Luminance HDR", lhdr_default),
    ("lhdr_srgb", "Luminance HDR, sRGB response", lhdr_srgb),
    ("oracle", "(true curve, plain merge)", oracle),
]
