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
    "uid out of range": ("item_masks.csv", "detail,0x20000,", lambda l: l.replace("92-95", "92-395")),
    "uid that is not a number": ("item_masks.csv", "detail,0x40000,", lambda l: l.replace("97-111", "97-1x1")),
    "structure beyond the channel limit": ("structures.csv", "2,GAME,", lambda l: l.replace(",3,", ",4,")),
    "file list uid out of range": ("file_lists.csv", "fileItemMemoryTbl_MicEqData,", lambda l: l.replace("288-307", "288-407")),
    "file list item in a section of other channels": ("file_lists.csv", "fileItemMemoryTbl_MonitorEqData,", lambda l: l.replace("239 ", "239 46 ")),
    "file list copying a missing section": ("file_lists.csv", "fileItemMemoryTbl_AllDataForBackup,,fileItemMemoryTbl_CurrentScene:8", lambda l: l.replace(":8", ":10")),
}

# A refusal is a message that names the file and row, never a traceback.
MESSAGES = {
    "uid out of range": "item_masks.csv row 17: uid 92-395 outside 0 to 374",
    "uid that is not a number": "item_masks.csv row 18: '97-1x1' is not a number or range",
    "structure beyond the channel limit": "structures.csv row 3: structure 2 has 4 channels",
    "file list uid out of range": "file_lists.csv row 20: uid 288-407 outside 0 to 374",
}


def run(data_dir, out_dir):
    """(accepted, stderr of the first refusal)."""
    for emit in (["layout"], ["uids"], ["dataset", "QK10"], ["dataset", "QK20"], ["rules"],
                 ["file-lists"]):
        result = subprocess.run([sys.executable, GENERATOR, data_dir, "--emit", *emit,
                                 os.path.join(out_dir, "out")], capture_output=True, text=True)
        if result.returncode != 0:
            return False, result.stderr
    return True, ""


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
        accepted, stderr = run(data_dir, tmp)
        if accepted != (edit is None):
            print(f"FAIL: {name}")
            failures += 1
        if "Traceback" in stderr or (stderr and not stderr.startswith("gen_model_tables: ")):
            print(f"FAIL: {name} stopped without a message:\n{stderr}")
            failures += 1
        if name in MESSAGES and MESSAGES[name] not in stderr:
            print(f"FAIL: {name}: expected {MESSAGES[name]!r}, got {stderr!r}")
            failures += 1
sys.exit(1 if failures else 0)
