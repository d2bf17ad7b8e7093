"""A tiny Exif writer: an APP1 segment with IFD0 (Make, Model, Orientation, DateTime) and an Exif
IFD (ExposureTime, FNumber, ISO, ExifVersion, DateTimeOriginal, ExposureBiasValue), inserted right
after the SOI marker of a JPEG (any JFIF APP0 segment is dropped, as cameras write none)."""
import struct
from fractions import Fraction

ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL = 2, 3, 4, 5, 7, 10
_SIZE = {ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, SRATIONAL: 8}


def _pack_values(typ, values):
    if typ == ASCII:
        raw = values.encode("ascii") + b"\0"
        return len(raw), raw
    if typ == UNDEFINED:
        return len(values), bytes(values)
    if typ == SHORT:
        return len(values), b"".join(struct.pack("<H", v) for v in values)
    if typ == LONG:
        return len(values), b"".join(struct.pack("<I", v) for v in values)
    if typ in (RATIONAL, SRATIONAL):
        fmt = "<II" if typ == RATIONAL else "<ii"
        out = b""
        for v in values:
            f = Fraction(v).limit_denominator(1_000_000)
            out += struct.pack(fmt, f.numerator, f.denominator)
        return len(values), out
    raise ValueError(typ)


def _ifd(entries, offset):
    """entries: list of (tag, type, values); offset: where this IFD starts in the TIFF data.
    Returns the IFD bytes with its out-of-line data after it."""
    entries = sorted(entries, key=lambda e: e[0])
    n = len(entries)
    data_at = offset + 2 + 12 * n + 4
    head, data = struct.pack("<H", n), b""
    for tag, typ, values in entries:
        count, raw = _pack_values(typ, values)
        if len(raw) <= 4:
            head += struct.pack("<HHI", tag, typ, count) + raw.ljust(4, b"\0")
        else:
            if (data_at + len(data)) % 2:
                data += b"\0"
            head += struct.pack("<HHII", tag, typ, count, data_at + len(data))
            data += raw
    head += struct.pack("<I", 0)
    return head + data


def exif_block(exposure_time, f_number=8.0, iso=100, bias=None, datetime="2026:01:01 12:00:00",
               width=0, height=0, make="Lumavane bench", model="Synthetic bracket"):
    ifd0 = [
        (0x010F, ASCII, make),
        (0x0110, ASCII, model),
        (0x0112, SHORT, [1]),
        (0x011A, RATIONAL, [72]),
        (0x011B, RATIONAL, [72]),
        (0x0128, SHORT, [2]),
        (0x0132, ASCII, datetime),
        (0x0213, SHORT, [1]),
        (0x8769, LONG, [0]),  # Exif IFD pointer, patched below
    ]
    size0 = len(_ifd(ifd0, 8))
    exif_at = 8 + size0 + (size0 % 2)
    ifd0[-1] = (0x8769, LONG, [exif_at])
    exif = [
        (0x829A, RATIONAL, [exposure_time]),
        (0x829D, RATIONAL, [f_number]),
        (0x8827, SHORT, [int(iso)]),
        (0x9000, UNDEFINED, b"0230"),
        (0x9003, ASCII, datetime),
        (0x9101, UNDEFINED, b"\x01\x02\x03\x00"),
        (0xA000, UNDEFINED, b"0100"),
        (0xA001, SHORT, [1]),
        (0xA002, LONG, [int(width)]),
        (0xA003, LONG, [int(height)]),
    ]
    if bias is not None:
        exif.append((0x9204, SRATIONAL, [Fraction(bias).limit_denominator(100)]))
    tiff = b"II*\0" + struct.pack("<I", 8) + _ifd(ifd0, 8)
    tiff = tiff.ljust(exif_at, b"\0") + _ifd(exif, exif_at)
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def insert_exif(jpeg, app1):
    """Returns the JPEG bytes with APP1 right after SOI and any APP0 (JFIF) removed."""
    assert jpeg[:2] == b"\xff\xd8", "not a JPEG"
    pos = 2
    while jpeg[pos] == 0xFF and jpeg[pos + 1] in (0xE0, 0xE1):
        length = struct.unpack(">H", jpeg[pos + 2:pos + 4])[0]
        pos += 2 + length
    return b"\xff\xd8" + app1 + jpeg[pos:]
