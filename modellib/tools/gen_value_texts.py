#!/usr/bin/env python3
"""Generates the parameter value texts from modellib/data.

  gen_value_texts.py DATA_DIR --emit header OUT           PJTables.h: the table declarations
  gen_value_texts.py DATA_DIR --emit tables OUT           PJTables.cpp: the texts of every table
  gen_value_texts.py DATA_DIR --emit records MODEL OUT    one model's id -> record map (.cpp)

value_texts.csv names the table of each parameter key of parameters.csv. The
texts are worked out here, at build time, so nothing formats or parses numbers
under the user's locale at run time.
"""

import argparse
import csv
import math
import os
import sys
from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

UID_MAX = 854
MODELS = ("QK10", "QK20")


def fail(message):
    sys.exit("gen_value_texts: " + message)


def fixed(x, decimals):
    """x with a fixed number of decimals, rounded as printf rounds; never "-0"."""
    return unsigned_zero(f"{x:.{decimals}f}")


def half_away(x, decimals):
    """x rounded to decimals, halves away from zero, from its exact binary value."""
    q = Decimal(x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    return unsigned_zero(f"{q:.{decimals}f}")


def half_away_fraction(x, decimals):
    return half_away(Decimal(x.numerator) / Decimal(x.denominator), decimals)


def unsigned_zero(text):
    return text[1:] if text.startswith("-") and set(text[1:]) <= set("0.") else text


def drop_point_zero(text):
    return text[:-2] if text.endswith(".0") else text


def drop_trailing_zeros(text):
    return text.rstrip("0").rstrip(".") if "." in text else text


def lines(points, v):
    """The straight line through the neighbouring points around v."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= v <= x1:
            return y0 + (y1 - y0) * (v - x0) / (x1 - x0)
    fail(f"value {v} outside the lines {points}")


def fader(points, v, text):
    return "-INF" if v == 0 else text(lines(points, v))


def interpolate(anchors, first, last, make):
    """Texts between anchor values; make(value, (v0, t0), (v1, t1)) gives one text."""
    values = sorted(anchors)
    if values[0] != first or values[-1] != last:
        fail(f"anchors must span {first}-{last}")
    texts = []
    for v in range(first, last + 1):
        if v in anchors:
            texts.append(anchors[v])
            continue
        lo = max(a for a in values if a < v)
        hi = min(a for a in values if a > v)
        texts.append(make(v, (lo, anchors[lo]), (hi, anchors[hi])))
    return texts


def number(text):
    return Fraction(text.replace(",", ""))


def geometric(v, a, b):
    (v0, t0), (v1, t1) = a, b
    y0, y1 = float(number(t0)), float(number(t1))
    return y0 * (y1 / y0) ** ((v - v0) / (v1 - v0))


def linear(v, a, b):
    (v0, t0), (v1, t1) = a, b
    return number(t0) + (number(t1) - number(t0)) * (v - v0) / (v1 - v0)


def three_digits(x):
    """An integer rounded to three significant digits, as the hold anchors are."""
    n = int(half_away(x, 0))
    scale = 10 ** max(len(str(n)) - 3, 0)
    return int(half_away_fraction(Fraction(n, scale), 0)) * scale


FREQ_STEPS = ["1.00", "1.06", "1.12", "1.18", "1.25", "1.32", "1.40", "1.50", "1.60", "1.70",
              "1.80", "1.90", "2.00", "2.12", "2.24", "2.36", "2.50", "2.65", "2.80", "3.00",
              "3.15", "3.35", "3.55", "3.75", "4.00", "4.25", "4.50", "4.75", "5.00", "5.30",
              "5.60", "6.00", "6.30", "6.70", "7.10", "7.50", "8.00", "8.50", "9.00", "9.50"]
FREQ_FIRST_STEP = 8  # value 0 is 1.60 x 10 = 16 Hz

RADIO_LPF = ["1.0", "1.1", "1.2", "1.4", "1.6", "1.8", "2.0", "2.2", "2.5", "2.8", "3.2", "3.6",
             "4.0", "4.5", "5.0", "5.6", "6.3", "7.0", "8.0", "9.0", "10.0", "11.0", "12.0",
             "14.0", "16.0", "18.0", "Thru"]

REVERB_FILTER = [20, 22, 25, 28, 32, 36, 40, 45, 50, 56, 63, 70, 80, 90, 100, 110, 125, 140, 160,
                 180, 200, 225, 250, 280, 315, 355, 400, 450, 500, 560, 630, 700, 800, 900, 1000,
                 1100, 1200, 1400, 1600, 1800, 2000, 2200, 2500, 2800, 3200, 3600, 4000, 4500,
                 5000, 5600, 6300, 7000, 8000, 9000, 10000, 11000, 12000, 14000, 16000, 18000,
                 20000]

SE_FREQ = ["100.00", "110.00", "125.00", "160.00", "200.00", "221.00", "250.00", "315.00",
           "400.00", "441.00", "500.00", "630.00", "800.00", "882.00", "1,000.00", "1,250.00",
           "1,600.00", "1,764.00", "2,000.00", "2,500.00", "3,150.00", "3,528.00", "4,000.00",
           "5,000.00"]

ROOM_SIZE = ["0.1", "0.3", "0.4", "0.6", "0.7", "0.9", "1", "1.2", "1.4", "1.5", "1.7", "1.8",
             "2", "2.1", "2.3", "2.5", "2.6", "2.8", "2.9", "3.1", "3.2", "3.4", "3.5", "3.7",
             "3.9", "4", "4.2", "4.3", "4.5", "4.6", "4.8", "5", "5.1", "5.3", "5.4", "5.6",
             "5.7", "5.9", "6.1", "6.2", "6.4", "6.5", "6.7", "6.8", "7", "7.2", "7.3", "7.5",
             "7.6", "7.8", "7.9", "8.1", "8.2", "8.4", "8.6", "8.7", "8.9", "9", "9.2", "9.3",
             "9.5", "9.7", "9.8", "10"]

# Only anchor texts are fixed for the hold, release and tremolo tables.
GATE_HOLD_ANCHORS = {0: "20", 1: "40", 37: "970", 38: "1,020", 94: "10,800", 146: "106,000",
                     213: "1,960,000"}
COMP_RELEASE_ANCHORS = {24: "9.3", 28: "10.0", 69: "20.0", 123: "50.0", 164: "100.1",
                        205: "200.3", 300: "999.0"}
TREMOLO_ANCHORS = {1: "0.04", 64: "2.69", 76: "3.70", 88: "5.72", 100: "9.76", 101: "10.10",
                   112: "17.50", 124: "33.00", 125: "34.30", 126: "37.00", 127: "39.70"}

FADER_0DB = [(1, -96), (2, -90), (12, -65), (47, -30), (87, -10), (127, 0)]
FADER = [(1, -74), (13, -50), (43, -20), (63, -10), (127, 6)]
FADER_10DB = [(1, -96), (2, -90), (10, -50), (13, -40), (18, -30), (27, -20), (41, -10),
              (64, 0), (127, 10)]


def ratio(v):
    steps = [(60, Fraction(1), Fraction(5, 100)), (70, Fraction(4), Fraction(1, 10)),
             (80, Fraction(5), Fraction(2, 10)), (86, Fraction(7), Fraction(5, 10)),
             (96, Fraction(10), Fraction(1)), (106, Fraction(20), Fraction(2)),
             (112, Fraction(40), Fraction(5))]
    start = 0
    for end, base, step in steps:
        if v <= end:
            x = base + step * (v - start)
            return f"{float(x):.2f}" if x < 10 else f"{float(x):.1f}"
        start = end
    return {113: "80.0", 114: "90.0", 115: "100", 116: "150", 117: "200", 118: "300", 119: "500",
            120: "INF"}[v]


def fader_10db(v):
    if v == 11:
        return "-46.66"  # the device's own text here, not the line's rounding
    return fader(FADER_10DB, v, lambda y: half_away(y, 2))


def freq(v):
    step = v + FREQ_FIRST_STEP
    return fixed(float(FREQ_STEPS[step % 40]) * 10 ** (step // 40 + 1), 1)


def build_tables():
    """Table name -> (unit, first value, texts)."""
    fader_10db_texts = [fader_10db(v) for v in range(0, 128)]
    t = {
        "offOnTable": ("", 0, ["Off", "On"]),
        "gateLevelTable": ("dB", 0, [half_away(-72 + 0.72 * v, 0) for v in range(0, 101)]),
        "compThresholdTable": ("dB", 0, ["-INF"] + [str(v - 73) for v in range(1, 74)]),
        "fxCompAttackTable": ("ms", 57, [
            (lambda x: fixed(x, 3 if x < 10 else 2))(4 * 20 ** ((v - 183) / 100))
            for v in range(57, 284)]),
        # Geometric between the anchors, kept to three significant digits like them.
        "gateHoldTable": ("usec", 0, interpolate(
            GATE_HOLD_ANCHORS, 0, 213, lambda v, a, b: f"{three_digits(geometric(v, a, b)):,}")),
        # Geometric between the anchors (doubling about every 41 steps).
        "fxCompReleaseTable": ("ms", 24, interpolate(
            COMP_RELEASE_ANCHORS, 24, 300, lambda v, a, b: half_away(geometric(v, a, b), 1))),
        "fxCompRatioTable": ("", 0, [ratio(v) for v in range(0, 121)]),
        "compOutGainTable": ("dB", 0, [fixed(v / 10, 1) for v in range(0, 181)]),
        "eqGainTable": ("dB", 0, [fixed((v - 180) / 10, 1) for v in range(0, 361)]),
        "freqTable": ("Hz", 4, [freq(v) for v in range(4, 125)]),
        "eqQTable": ("", 0, [drop_trailing_zeros(fixed(0.5 * 2 ** (v / 12), 2))
                             for v in range(0, 61)]),
        "limiterLevelTable": ("dB", 0, [half_away(-0.54 * v, 0) for v in range(0, 101)]),
        "faderLevel0dBTable": ("dB", 0, [fader(FADER_0DB, v, lambda y: fixed(y, 2))
                                         for v in range(0, 128)]),
        "transposeTable": ("", 2, [str(v - 64) for v in range(2, 127)]),
        "radioVoiceLpfCutoffTable": ("kHz", 34, RADIO_LPF),
        # Straight lines between the anchors: a constant step up to 64, doubling every
        # twelve values from there.
        "tremoloSpeedTable": ("Hz", 1, interpolate(
            TREMOLO_ANCHORS, 1, 127, lambda v, a, b: half_away_fraction(linear(v, a, b), 2))),
        "reverbTimeTable": ("sec", 0, [
            drop_point_zero(fixed(0.3 + 0.1 * v if v <= 47 else 5.0 + 0.5 * (v - 47), 1))
            for v in range(0, 58)]),
        "reverbInitialDelayTable": ("msec", 0, [
            drop_point_zero(half_away(0.1 + v * 199.9 / 127, 1)) for v in range(0, 128)]),
        "reverbHighRatioTable": ("", 1, [fixed(v / 10, 1) for v in range(1, 11)]),
        "reverbFilterFreqTable": ("Hz", 0, [str(f) for f in REVERB_FILTER]),
        "seFreqTable": ("Hz", 29, SE_FREQ),
        "echoFeedbackTable": ("", 1, [str(v - 64) for v in range(1, 128)]),
        "earlyRefRoomsizeTable": ("", 0, ROOM_SIZE),
        "faderLevelTable": ("dB", 0, [fader(FADER, v, lambda y: fixed(y, 2))
                                      for v in range(0, 128)]),
        "faderLevel10dBTable": ("dB", 0, fader_10db_texts),
        "faderLevelMax10dBTable": ("", 0, fader_10db_texts),
    }
    for name in ("gateHoldTable", "fxCompReleaseTable", "tremoloSpeedTable"):
        values = [number(x) for x in t[name][2]]
        if any(b <= a for a, b in zip(values, values[1:])):
            fail(f"{name} does not rise")
    for name, (_, _, texts) in t.items():
        if any(x.startswith("-") and set(x[1:]) <= set("0.") for x in texts):
            fail(f"{name} has a negative zero")
    return t


def read_csv(data_dir, name):
    with open(os.path.join(data_dir, name), newline="") as f:
        return list(csv.DictReader(f))


def load_records(data_dir, tables):
    """Per model: uid -> table name, checked against parameters.csv."""
    params = {r["key"]: r for r in read_csv(data_dir, "parameters.csv")}
    models = {m: {} for m in MODELS}
    seen = set()
    for line, r in enumerate(read_csv(data_dir, "value_texts.csv"), start=2):
        where = f"value_texts.csv line {line}"
        key = r["key"]
        if key not in params:
            fail(f"{where}: {key} is not a key of parameters.csv")
        if key in seen:
            fail(f"{where}: {key} listed twice")
        seen.add(key)
        p = params[key]
        for model, name in (("QK10", r["table"]), ("QK20", r["qk20_table"] or r["table"])):
            if name not in tables:
                fail(f"{where}: unknown table {name}")
            _, first, texts = tables[name]
            lo, hi = int(p["min"]), int(p["max"])
            if lo < first or hi >= first + len(texts):
                fail(f"{where}: {key} range {lo}-{hi} outside {name} "
                     f"({first}-{first + len(texts) - 1})")
            models[model][int(p["uid"])] = name
    return models


def header(out):
    out.write("// Generated by modellib/tools/gen_value_texts.py from modellib/data/value_texts.csv; "
              "do not edit.\n")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit_header(tables, out):
    header(out)
    out.write("#pragma once\n\n#include <ModelLib/PJTypes.h>\n#include <ModelLib/SmdTypes.h>\n\n"
              "namespace PJ {\n\n")
    for name in tables:
        out.write(f"extern const TextTable {name};\n")
    out.write("\n// The record of each parameter id; null where the id has no texts.\n"
              "extern const Record* const prm[SMD_ITEM_UID_MAX];\n\n}  // namespace PJ\n")


def emit_tables(tables, out):
    header(out)
    out.write("#include <ModelLib/PJTables.h>\n\nnamespace PJ {\nnamespace {\n\n")
    arrays = {}
    for name, (_, _, texts) in tables.items():
        if tuple(texts) in arrays:
            continue
        arrays[tuple(texts)] = f"k_{name}"
        out.write(f"const char* const k_{name}[] = {{\n")
        for i in range(0, len(texts), 8):
            out.write("  " + ", ".join(c_string(x) for x in texts[i:i + 8]) + ",\n")
        out.write("};\n\n")
    out.write("}  // namespace\n\n")
    for name, (_, first, texts) in tables.items():
        out.write(f"const TextTable {name} = {{{first}, {len(texts)}, {arrays[tuple(texts)]}}};\n")
    out.write("\n}  // namespace PJ\n")


def emit_records(tables, records, out):
    header(out)
    out.write("#include <ModelLib/PJTables.h>\n\nnamespace PJ {\nnamespace {\n\n")
    for name, (unit, _, _) in tables.items():
        out.write(f"const Record k_{name} = {{&{name}, {c_string(unit)}}};\n")
    out.write("\n}  // namespace\n\nconst Record* const prm[SMD_ITEM_UID_MAX] = {\n")
    for uid in range(UID_MAX):
        out.write(f"  &k_{records[uid]},\n" if uid in records else "  nullptr,\n")
    out.write("};\n\n}  // namespace PJ\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data_dir")
    parser.add_argument("--emit", required=True, choices=["header", "tables", "records"])
    parser.add_argument("args", nargs="+")
    a = parser.parse_args()
    tables = build_tables()
    models = load_records(a.data_dir, tables)
    if a.emit == "records" and (len(a.args) != 2 or a.args[0] not in MODELS):
        fail("records needs a model (QK10 or QK20) and an output")
    path = a.args[-1]
    with open(path + ".tmp", "w") as out:
        if a.emit == "header":
            emit_header(tables, out)
        elif a.emit == "tables":
            emit_tables(tables, out)
        else:
            emit_records(tables, models[a.args[0]], out)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
