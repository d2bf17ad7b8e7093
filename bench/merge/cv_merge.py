#!/usr/bin/python3
"""The OpenCV peer of the speed table: reads a bracket of JPEGs, reads their exposure times from
the command line, calibrates the camera response (Debevec), merges (Debevec) and writes Radiance.

Usage: cv_merge.py OUT.hdr TIME1 FRAME1.jpg TIME2 FRAME2.jpg ...   (times in seconds)"""
import sys
from fractions import Fraction

import cv2
import numpy as np

out, args = sys.argv[1], sys.argv[2:]
times = np.array([float(Fraction(t)) for t in args[0::2]], dtype=np.float32)  # "1/60" or 0.0166
imgs = [cv2.imread(f, cv2.IMREAD_COLOR) for f in args[1::2]]
resp = cv2.createCalibrateDebevec().process(imgs, times)
hdr = cv2.createMergeDebevec().process(imgs, times, resp)
cv2.imwrite(out, hdr)
