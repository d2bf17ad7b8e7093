"""Camera tone curves: linear sensor value in [0, 1] (1 = clipping) to display value in [0, 1].

Every curve is monotonic with f(0) = 0 and f(1) = 1. Any other curve can be given as a CSV file of
"linear,display" pairs (see load_curve_file); it is interpolated linearly.
"""
import numpy as np


def srgb(x):
    x = np.clip(x, 0.0, 1.0)
    return np.where(x <= 0.0031308, 12.92 * x, 1.055 * np.power(x, 1 / 2.4) - 0.055)


def srgb_inverse(y):
    y = np.clip(y, 0.0, 1.0)
    return np.where(y <= 0.04045, y / 12.92, np.power((y + 0.055) / 1.055, 2.4))


def gamma22(x):
    return np.power(np.clip(x, 0.0, 1.0), 1 / 2.2)


def _hable(x):
    a, b, c, d, e, f = 0.15, 0.50, 0.10, 0.20, 0.02, 0.30
    return (x * (a * x + c * b) + d * e) / (x * (a * x + b) + d * f) - e / f


def filmic(x):
    """A filmic S-curve: toe and shoulder in log exposure (Hable's operator, white at 1), then a
    display gamma of 2.2. Mid-grey 0.18 lands near code 110."""
    white = 11.2
    x = np.clip(x, 0.0, 1.0)
    return np.power(np.clip(_hable(x * white) / _hable(white), 0.0, 1.0), 1 / 2.2)


def contrast(x, k=5.0):
    """sRGB followed by a logistic contrast S-curve in display values, as a camera's "vivid"
    picture style: crushed shadows, compressed highlights."""
    g = srgb(x)
    s = lambda v: 1.0 / (1.0 + np.exp(-k * (v - 0.5)))
    lo, hi = s(0.0), s(1.0)
    return (s(g) - lo) / (hi - lo)


def log_profile(x, a=64.0):
    """A flat "log" picture profile."""
    return np.log2(1.0 + a * np.clip(x, 0.0, 1.0)) / np.log2(1.0 + a)


def linear(x):
    return np.clip(x, 0.0, 1.0)


CURVES = {
    "srgb": srgb,
    "gamma22": gamma22,
    "filmic": filmic,
    "contrast": contrast,
    "log": log_profile,
    "linear": linear,
}


def load_curve_file(path):
    """A CSV of "linear,display" rows (any number, sorted by linear value, both in [0, 1])."""
    pts = np.loadtxt(path, delimiter=",", comments="#")
    xs, ys = pts[:, 0], pts[:, 1]
    return lambda x: np.interp(np.clip(x, 0.0, 1.0), xs, ys)


def get_curve(name):
    if name in CURVES:
        return CURVES[name]
    if name.endswith(".csv"):
        return load_curve_file(name)
    raise SystemExit(f"unknown camera curve {name!r}: one of {', '.join(CURVES)} or a .csv file")
