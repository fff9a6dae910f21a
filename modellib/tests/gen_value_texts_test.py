#!/usr/bin/env python3
"""The value-text generator refuses a slip in value_texts.csv with a message that
names the line, not a traceback: each case edits one line of a copy of
modellib/data."""

import os
import shutil
import subprocess
import sys
import tempfile

GENERATOR, DATA = sys.argv[1], sys.argv[2]

CASES = {
    "accepts the data as it is": None,
    "key not in parameters.csv": ("mic_gate_level,", lambda l: l.replace("mic_gate_level", "mic_gate_lvl")),
    "key listed twice": ("mic_mute_onf,", lambda l: l.replace("mic_mute_onf", "mic_p48v_onf")),
    "unknown table": ("mic_gate_hold,", lambda l: l.replace("gateHoldTable", "gateHoldTabel")),
    "unknown QK20 table": ("strm_mic_lvl,", lambda l: l.replace("faderLevelMax10dBTable", "fader")),
    "range outside the table": ("mic_gate_hold,", lambda l: l.replace("gateHoldTable", "offOnTable")),
}


def run(data_dir, out_dir):
    """None when every output is made, else the first refusal's message."""
    for emit in (["header"], ["tables"], ["records", "QK10"], ["records", "QK20"]):
        result = subprocess.run([sys.executable, GENERATOR, data_dir, "--emit", *emit,
                                 os.path.join(out_dir, "out")], capture_output=True, text=True)
        if result.returncode != 0:
            return result.stderr
    return None


failures = 0
for name, edit in CASES.items():
    with tempfile.TemporaryDirectory() as tmp:
        data_dir = os.path.join(tmp, "data")
        shutil.copytree(DATA, data_dir)
        if edit:
            prefix, change = edit
            path = os.path.join(data_dir, "value_texts.csv")
            lines = open(path).read().split("\n")
            hits = [i for i, l in enumerate(lines) if l.startswith(prefix)]
            assert len(hits) == 1, (name, hits)
            edited = change(lines[hits[0]])
            assert edited != lines[hits[0]], name
            lines[hits[0]] = edited
            open(path, "w").write("\n".join(lines))
            line = f"value_texts.csv line {hits[0] + 1}"
        refusal = run(data_dir, tmp)
        if edit is None:
            ok = refusal is None
        else:
            ok = refusal is not None and "Traceback" not in refusal and line in refusal
        if not ok:
            print(f"FAIL: {name}: {refusal}")
            failures += 1
sys.exit(1 if failures else 0)
