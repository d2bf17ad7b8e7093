#!/usr/bin/python3
"""Quality table of exposure merging: quillet against OpenCV (Debevec, Robertson, Debevec with
the sRGB response, MTB + Debevec) and Luminance HDR (default, sRGB response), side by side on
brackets made from real HDR scenes (gen_bracket.py), scored against the ground truth (score.py).

Each row averages over every scene and seed: RMS log2 luminance error in stops after one global
scale; the colour row is the mean RGB angle in degrees over the brackets of the three goal rows.

Usage: QUILLET=path/to/quillet bench/merge/quality.py [--scenes 'DIR/*.exr'] [--seeds 1,2,3]
         [--work DIR] [--markdown FILE] [--tools quillet,cv_debevec,...]
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from peers import TOOLS, Skip, quillet_status  # noqa: E402
from score import load_bracket, score  # noqa: E402

# (key, heading, brackets as (kind, curve), goal for quillet or None)
ROWS = [
    ("srgb", "sRGB camera curve, steady", [("steady", "srgb")], 0.045),
    ("scurve", "unknown S-shaped curve, steady (filmic; sRGB + contrast S)",
     [("steady", "filmic"), ("steady", "contrast")], 0.09),
    ("handheld", "hand-held, shifts up to 6 px, rotation up to 0.5 deg (sRGB)", [("handheld", "srgb")], 0.09),
]
COLOUR_GOAL = 1.5
EXTRA_ROWS = [
    ("shift", "hand-held, shifts up to 6 px, no rotation (sRGB), not a goal", [("shift", "srgb")]),
    ("ghost", "moving object between frames (sRGB), not a goal", [("ghost", "srgb")]),
    ("other", "other curves, steady (gamma 2.2; log profile), not a goal",
     [("steady", "gamma22"), ("steady", "log")]),
]


# Bracket kinds: gen_bracket.py options.
KINDS = {
    "steady": ["--kind=steady"],
    "handheld": ["--kind=handheld"],
    "shift": ["--kind=handheld", "--max-rotation=0"],
    "ghost": ["--kind=ghost"],
}


def bracket_dir(work, scene, kind, curve, seed):
    name = os.path.splitext(os.path.basename(scene))[0]
    return os.path.join(work, f"{name}_{kind}_{curve}_s{seed}")


def make_bracket(path, scene, kind, curve, seed, gen_args):
    meta = os.path.join(path, "meta.json")
    if os.path.exists(meta):
        return
    subprocess.run([sys.executable, os.path.join(HERE, "gen_bracket.py"), scene, path, *KINDS[kind],
                    f"--curve={curve}", f"--seed={seed}", *gen_args], check=True)


def mean(xs):
    xs = [x for x in xs if x is not None]
    return sum(xs) / len(xs) if xs else None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--scenes", default="/work/shared/samples/hdr/*.exr")
    ap.add_argument("--seeds", default="1,2,3")
    ap.add_argument("--work", default=os.path.join(os.path.expanduser("~"), ".cache", "quillet-mergebench", "quality"),
                    help="where the brackets are made (kept: a second run reuses them)")
    ap.add_argument("--quillet", default=os.environ.get("QUILLET", ""))
    ap.add_argument("--tools", default=",".join(t[0] for t in TOOLS))
    ap.add_argument("--markdown", help="also write the tables to this file")
    ap.add_argument("--json", help="raw scores, one record per bracket and tool")
    ap.add_argument("--fresh", action="store_true",
                    help="run the peers again (their scores are otherwise kept with the brackets; quillet always runs)")
    ap.add_argument("--no-extra", action="store_true", help="only the goal rows")
    ap.add_argument("--gen-args", default="", help="more gen_bracket.py options, space separated")
    a = ap.parse_args()
    os.environ["QUILLET"] = a.quillet

    scenes = sorted(glob.glob(a.scenes))
    if not scenes:
        raise SystemExit(f"no scenes match {a.scenes}")
    seeds = [int(s) for s in a.seeds.split(",")]
    tools = [t for t in TOOLS if t[0] in a.tools.split(",")]
    rows = ROWS + ([] if a.no_extra else EXTRA_ROWS)
    qwhy = quillet_status(a.quillet)
    os.makedirs(a.work, exist_ok=True)

    records, notes = [], {}
    kinds = sorted({b for r in rows for b in r[2]})
    t0 = time.time()
    for scene in scenes:
        for kind, curve in kinds:
            for seed in seeds:
                bdir = bracket_dir(a.work, scene, kind, curve, seed)
                make_bracket(bdir, scene, kind, curve, seed, a.gen_args.split())
                truth, mask, meta = load_bracket(bdir)
                for key, _, fn in tools:
                    rec = dict(scene=os.path.basename(scene), kind=kind, curve=curve, seed=seed, tool=key)
                    wdir = os.path.join(bdir, "out")
                    os.makedirs(wdir, exist_ok=True)
                    cache = os.path.join(wdir, f"{key}.score.json")
                    try:
                        if not key.startswith("quillet") and not a.fresh and os.path.exists(cache):
                            with open(cache) as f:
                                rec.update(json.load(f))
                        else:
                            t1 = time.time()
                            rec.update(score(fn(bdir, meta, wdir), truth, mask))
                            rec["seconds"] = time.time() - t1
                            if not key.startswith("quillet"):
                                with open(cache, "w") as f:
                                    json.dump({k: rec[k] for k in rec if k in ("stops", "stops_p99", "degrees", "bad",
                                                                               "pixels", "scale_log2", "seconds")}, f)
                    except Skip as e:
                        notes[key] = f"skipped: {e}"
                        rec["skipped"] = str(e)
                    except Exception as e:  # noqa: BLE001
                        msg = str(e).strip().splitlines()[-1] if str(e).strip() else type(e).__name__
                        notes.setdefault(key, f"failed on some brackets, e.g. {rec['scene']} {kind} {curve}: {msg}")
                        rec["failed"] = msg
                        if os.environ.get("MERGEBENCH_DEBUG"):
                            traceback.print_exc()
                    records.append(rec)
                    s = f"{rec.get('stops', float('nan')):.4f} st {rec.get('degrees', float('nan')):.2f} deg" \
                        if "stops" in rec else rec.get("skipped") or rec.get("failed")
                    print(f"[{time.time() - t0:6.0f}s] {rec['scene']} {kind} {curve} s{seed} {key}: {s}",
                          file=sys.stderr, flush=True)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(records, f, indent=0)

    def cell(tool, brackets, field):
        vals = [r.get(field) for r in records if r["tool"] == tool and (r["kind"], r["curve"]) in brackets]
        if vals and all(v is None for v in vals):
            return None
        if any(v is None for v in vals):
            return "fail"
        return mean(vals)

    heads = [h for _, h, _ in tools]
    fmt = lambda v, d=3: "n/a" if v is None else v if isinstance(v, str) else f"{v:.{d}f}"
    out = []
    out.append(f"Scenes: {', '.join(os.path.basename(s) for s in scenes)}; seeds {a.seeds}; "
               f"3 frames -2/0/+2 EV; figures are means over scenes and seeds.")
    out.append("")
    out.append("| bracket | " + " | ".join(heads) + " | goal (quillet) | quillet |")
    out.append("|---|" + "---|" * (len(heads) + 2))
    goal_brackets = [b for r in ROWS for b in r[2]]
    for key, label, brackets, *goal in rows + [("colour", "colour error, mean (degrees)", goal_brackets, COLOUR_GOAL)]:
        field = "degrees" if key == "colour" else "stops"
        vals = [cell(t, brackets, field) for t, _, _ in tools]
        g = goal[0] if goal else None
        q = dict(zip([t[0] for t in tools], vals)).get("quillet")
        verdict = "" if g is None else ("not run" if q is None or isinstance(q, str)
                                        else "met" if q <= g else "missed")
        unit = " deg" if key == "colour" else " stops"
        out.append(f"| {label} | " + " | ".join(fmt(v, 2 if key == "colour" else 3) for v in vals)
                   + f" | {'' if g is None else '<= ' + str(g) + unit} | {verdict} |")
    out.append("")
    out.append("Per scene (stops, mean over seeds):")
    out.append("")
    out.append("| scene | bracket | " + " | ".join(heads) + " |")
    out.append("|---|---|" + "---|" * len(heads))
    for scene in scenes:
        sb = os.path.basename(scene)
        for kind, curve in kinds:
            vals = []
            for t, _, _ in tools:
                v = [r.get("stops") for r in records if r["tool"] == t and r["scene"] == sb
                     and r["kind"] == kind and r["curve"] == curve]
                vals.append(None if all(x is None for x in v) else "fail" if None in v else mean(v))
            out.append(f"| {sb} | {kind}, {curve} | " + " | ".join(fmt(v) for v in vals) + " |")
    out.append("")
    if qwhy:
        notes["quillet"] = notes["quillet_srgb"] = f"skipped: {qwhy}"
    for key, n in notes.items():
        out.append(f"- {key}: {n}")
    out.append(f"- {len(records)} merges scored in {time.time() - t0:.0f} s.")
    text = "\n".join(out)
    print(text)
    if a.markdown:
        with open(a.markdown, "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
