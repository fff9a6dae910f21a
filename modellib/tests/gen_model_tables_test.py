#!/usr/bin/env python3
"""The generator refuses data with a transcription slip: each case edits one
line of a copy of modellib/data and expects the build step to fail."""

import os
import shutil
import subprocess
import sys
import tempfile

GENERATOR, DATA = sys.argv[1], sys.argv[2]

CASES = {
    "accepts the data as it is": None,
    "overlapping offsets": ("parameters.csv", "3,mic_gate_level,", lambda l: l.replace(",33,", ",32,")),
    "default outside the range": ("parameters.csv", "40,mic_level,", lambda l: l.replace(",103,", ",128,")),
    "item past the image": ("parameters.csv", "371,streaming_mic_link,", lambda l: l.replace(",1845,", ",1846,")),
    "item without a detail bit": ("item_masks.csv", "detail,0x10,", lambda l: l.replace(" 368", "")),
    "structure against its offset": ("item_masks.csv", "structure,1,", lambda l: l.replace("46-90", "46-91")),
    "initial value outside the range": ("initial_values.csv", "smd_MicEqInitTbl,MicEqV21G,", lambda l: l.replace("140", "400")),
    "rule row outside the range": ("game_fx_types.csv", "GameDeesserMOnf,", lambda l: l.replace(",1,1,1,", ",1,2,1,")),
}


def run(data_dir, out_dir):
    for emit in (["uids"], ["dataset", "QK10"], ["dataset", "QK20"], ["rules"]):
        result = subprocess.run([sys.executable, GENERATOR, data_dir, "--emit", *emit,
                                 os.path.join(out_dir, "out")], capture_output=True)
        if result.returncode != 0:
            return False
    return True


failures = 0
for name, edit in CASES.items():
    with tempfile.TemporaryDirectory() as tmp:
        data_dir = os.path.join(tmp, "data")
        shutil.copytree(DATA, data_dir)
        if edit:
            file, prefix, change = edit
            path = os.path.join(data_dir, file)
            lines = open(path).read().split("\n")
            hits = [i for i, l in enumerate(lines) if l.startswith(prefix)]
            assert len(hits) == 1, (name, hits)
            edited = change(lines[hits[0]])
            assert edited != lines[hits[0]], name
            lines[hits[0]] = edited
            open(path, "w").write("\n".join(lines))
        accepted = run(data_dir, tmp)
        if accepted != (edit is None):
            print(f"FAIL: {name}")
            failures += 1
sys.exit(1 if failures else 0)
