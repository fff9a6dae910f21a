#!/usr/bin/env python3
"""Generates the mixer model tables from modellib/data.

  gen_model_tables.py DATA_DIR --emit uids OUT              SmdUid.h: uid constants
  gen_model_tables.py DATA_DIR --emit dataset MODEL OUT     one model's data set (.cpp)
  gen_model_tables.py DATA_DIR --emit rules OUT             the rule tables (.cpp)
  gen_model_tables.py DATA_DIR --emit param-keys OUT        the 375 parameter keys (.h)
  gen_model_tables.py DATA_DIR --emit param-enum OUT        ParameterID enumerators (.inc)

Every layout fact is checked here, so a transcription slip fails the build.
"""

import argparse
import csv
import os
import sys

IMAGE_SIZE = 3660
BLOCK_AREA = 32          # working items at or after this offset have a backup
BACKUP_AREA = 1846
BACKUP_SHIFT = 1814
FIRST_BACKUP_UID = 512
UID_MAX = 854
WORKING_ITEMS = 375
MODELS = {"QK10": 0, "QK20": 1}
STRUCTURES = {1: (2, 186), 2: (3, 336)}


def fail(message):
    sys.exit("gen_model_tables: " + message)


def read_csv(data_dir, name):
    with open(os.path.join(data_dir, name), newline="") as f:
        return list(csv.DictReader(f))


def load_parameters(data_dir):
    rows = read_csv(data_dir, "parameters.csv")
    if [int(r["uid"]) for r in rows] != list(range(WORKING_ITEMS)):
        fail("parameters.csv must list uids 0 to 374 in order")
    items = []
    for r in rows:
        item = {
            "uid": int(r["uid"]), "key": r["key"], "enum": r["enum"], "name": r["name"],
            "offset": int(r["offset"]), "size": int(r["size"]), "count": int(r["count"]),
            "min": int(r["min"]), "max": int(r["max"]), "default": int(r["default"]),
            "qk20_default": int(r["qk20_default"]) if r["qk20_default"] else None,
        }
        if item["size"] not in (1, 2) or item["count"] not in (1, 128):
            fail(f"{item['name']}: unexpected size or count")
        for d in (item["default"], item["qk20_default"]):
            if d is not None and not item["min"] <= d <= item["max"]:
                fail(f"{item['name']}: default {d} outside its range")
        items.append(item)
    for field in ("key", "enum", "name"):
        if len({i[field] for i in items}) != WORKING_ITEMS:
            fail(f"parameters.csv: duplicate {field}")
    return items


def parse_members(text, by_name, items):
    uids = []
    for word in text.split():
        if word == "*":
            uids.append("*")
        elif word.startswith("@"):
            lo, hi = (int(x) for x in word[1:].split("-"))
            uids += [i["uid"] for i in items if lo <= i["offset"] <= hi]
        elif word[0].isdigit():
            lo, _, hi = word.partition("-")
            uids += list(range(int(lo), int(hi or lo) + 1))
        elif word in by_name:
            uids.append(by_name[word]["uid"])
        else:
            fail(f"unknown member {word}")
    return uids


def apply_masks(data_dir, items):
    by_name = {i["name"]: i for i in items}
    for i in items:
        i.update(structure=0, task=None, detail=0, relation=0, realtime=0)
    for r in read_csv(data_dir, "item_masks.csv"):
        kind, value = r["kind"], int(r["value"], 0)
        for uid in parse_members(r["members"], by_name, items):
            targets = [i for i in items if i[kind] is None] if uid == "*" else [items[uid]]
            for i in targets:
                if kind in ("structure", "task", "realtime"):
                    i[kind] = value
                else:
                    i[kind] |= value
    for i in items:
        if bin(i["detail"]).count("1") != 1:
            fail(f"{i['name']}: needs exactly one detail bit, has {i['detail']:#x}")
        expect = 1 if 244 <= i["offset"] < 616 else 2 if 636 <= i["offset"] < 1644 else 0
        if i["structure"] != expect:
            fail(f"{i['name']}: channel structure disagrees with its offset")
    return by_name


def derive_backups(items):
    backups = []
    for i in items:
        if i["offset"] >= BLOCK_AREA:
            b = dict(i)
            b.update(uid=FIRST_BACKUP_UID + len(backups), name=i["name"] + "_ForBackup",
                     offset=i["offset"] + BACKUP_SHIFT, task=0, detail=0, realtime=0, working=i)
            backups.append(b)
    if FIRST_BACKUP_UID + len(backups) != UID_MAX:
        fail(f"{len(backups)} backup items do not end at uid 853")
    return backups


def check_layout(table):
    owner = [None] * IMAGE_SIZE
    for i in table:
        stride_count = STRUCTURES.get(i["structure"], (1, 0))
        for c in range(stride_count[0]):
            start = i["offset"] + c * stride_count[1]
            for b in range(start, start + i["size"] * i["count"]):
                if b >= IMAGE_SIZE:
                    fail(f"{i['name']} runs past the image")
                if owner[b] is not None and {owner[b], i["name"]} != {"Hdmi4KMode", "Hdmi14KMode"}:
                    fail(f"{i['name']} overlaps {owner[b]} at byte {b}")
                owner[b] = i["name"]


def load_values(text, item):
    """'@text' is a factory name; 'a/b/c' one value per channel."""
    records = []
    for channel, part in enumerate(text.split("/")):
        if part.startswith("@"):
            data = [1] + [ord(ch) for ch in part[1:]] + [0]
            if len(data) > item["count"]:
                fail(f"{item['name']}: name too long")
            records += [(channel, index, v) for index, v in enumerate(data)]
        else:
            value = int(part)
            if not item["min"] <= value <= item["max"]:
                fail(f"{item['name']}: initial value {value} outside its range")
            records.append((channel, 0, value))
    return records


INIT_TABLES = ["smd_MicEqInitTbl", "smd_MonitorEqInitTbl", "smd_MicEqNameInitTbl",
               "smd_MonitorEqNameInitTbl", "smd_PresetVoiceInitTbl", "smd_GameFxInitTbl"]


def header(out, source):
    out.write(f"// Generated by modellib/tools/gen_model_tables.py from modellib/data/{source}; "
              "do not edit.\n")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit_uids(table, out):
    header(out, "parameters.csv")
    out.write("#pragma once\n\n#include <cstdint>\n\n// Item uids of both models.\n"
              "enum SmdUid : uint16_t {\n")
    for i in table:
        out.write(f"  SMD_UID_{i['name']} = {i['uid']},\n")
    out.write("};\n")


def emit_dataset(data_dir, table, by_name, model, out):
    qk20 = model == "QK20"
    header(out, "parameters.csv, item_masks.csv and initial_values.csv")
    out.write('#include <ModelLib/SmdDataSet.h>\n\nnamespace {\n\n'
              "const T_SMD_ITEM kItems[] = {\n")
    for i in table:
        base = i.get("working", i)
        default = base["qk20_default"] if qk20 and base["qk20_default"] is not None else i["default"]
        count = (0x8000 | i["count"]) if i["count"] > 1 else 1
        out.write(f"  {{{i['uid']}, 0xFFFF, {i['size']}, SMD_KIND_UNSIGNED, {count:#x}, "
                  f"{i['structure']}, {i['relation']:#x}, {i['task']:#x}, {i['detail']:#x}, "
                  f"{i['max']}, {i['min']}, {default}, {i['offset']}, {c_string(i['name'])}}},\n")
    out.write("};\n\n")
    out.write(f"const T_SMD_ITEM* const kItemTbl[SMD_ITEM_UID_MAX] = {{\n")
    position = {i["uid"]: n for n, i in enumerate(table)}
    for uid in range(UID_MAX):
        out.write(f"  &kItems[{position[uid]}],\n" if uid in position else "  nullptr,\n")
    out.write("};\n\nconst uint8_t kRealTimeDirtyFlagTbl[SMD_ITEM_UID_MAX] = {\n")
    flags = {i["uid"]: i["realtime"] for i in table}
    for start in range(0, UID_MAX, 32):
        out.write("  " + ", ".join(str(flags.get(u, 0)) for u in range(start, min(start + 32, UID_MAX)))
                  + ",\n")
    out.write("};\n\nconst T_SMD_STRARY_DEF kStrAryTbl[] = {\n")
    for sid, (channels, stride) in STRUCTURES.items():
        out.write(f"  {{{sid}, {channels}, {stride}}},\n")
    out.write("  {0, 0, 0},\n};\n\n")
    rows = {name: [] for name in INIT_TABLES}
    for r in read_csv(data_dir, "initial_values.csv"):
        if r["table"] not in rows or r["item"] not in by_name:
            fail(f"initial_values.csv: unknown {r['table']} / {r['item']}")
        item = by_name[r["item"]]
        text = r["qk20"] if qk20 and r["qk20"] else r["qk10"]
        rows[r["table"]] += [(item["uid"], c, x, v) for c, x, v in load_values(text, item)]
    for name in INIT_TABLES:
        out.write(f"const T_SMD_INIT_VALUE k_{name}[] = {{\n")
        for uid, channel, index, value in rows[name]:
            out.write(f"  {{{uid}, {channel}, {index}, {value}}},\n")
        out.write("};\n\n")
    out.write("}  // namespace\n\n")
    out.write(f"const T_SMD_DATASET smd_DataSet_{model} = {{\n  {c_string(model)}, {MODELS[model]}, "
              "kItemTbl, kRealTimeDirtyFlagTbl, kStrAryTbl,\n")
    for name in INIT_TABLES:
        out.write(f"  {{k_{name}, sizeof(k_{name}) / sizeof(k_{name}[0])}},\n")
    out.write("};\n")


def emit_rules(data_dir, by_name, out):
    header(out, "binaural_rev_types.csv and game_fx_types.csv")
    out.write('#include <ModelLib/SmdRuleTables.h>\n\n')
    groups = {}
    for r in read_csv(data_dir, "binaural_rev_types.csv"):
        groups.setdefault(r["table"], []).append(r)
    groups["smd_GameFxTable"] = read_csv(data_dir, "game_fx_types.csv")
    for name, rows in groups.items():
        unknown = [r["item"] for r in rows if r["item"] not in by_name]
        if unknown:
            fail(f"{name}: unknown items {unknown}")
        uids = [by_name[r["item"]]["uid"] for r in rows]
        if uids != list(range(uids[0], uids[0] + len(uids))):
            fail(f"{name}: items must be consecutive uids")
        columns = [k for k in rows[0] if k[0] == "t" and k[1:].isdigit()]
        out.write(f"const T_SMD_RULE_TABLE {name} = {{\n  {uids[0]}, {len(uids)}, {len(columns)},\n  {{\n")
        for col in columns:
            values = [int(r[col]) for r in rows]
            for r, v in zip(rows, values):
                item = by_name[r["item"]]
                if not item["min"] <= v <= item["max"]:
                    fail(f"{name}: {r['item']} value {v} outside its range")
            out.write("    {" + ", ".join(map(str, values)) + "},\n")
        out.write("  },\n};\n\n")


def emit_param_keys(items, out):
    header(out, "parameters.csv")
    out.write("#pragma once\n\n// The parameter keys; entry i names parameter id i.\n"
              f"inline constexpr int kParameterKeyCount = {WORKING_ITEMS};\n"
              "inline constexpr const char* kParameterKeys[kParameterKeyCount] = {\n")
    for i in items:
        out.write(f"  {c_string(i['key'])},\n")
    out.write("};\n")


def emit_param_enum(items, out):
    header(out, "parameters.csv")
    out.write("// Enumerators of ParameterID::ID, value i = parameter id i.\n")
    for i in items:
        out.write(f"{i['enum']} = {i['uid']},\n")
    out.write(f"PARAM_INDEX_MAX = {WORKING_ITEMS},\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data_dir")
    parser.add_argument("--emit", required=True,
                        choices=["uids", "dataset", "rules", "param-keys", "param-enum"])
    parser.add_argument("args", nargs="+")
    a = parser.parse_args()
    items = load_parameters(a.data_dir)
    by_name = apply_masks(a.data_dir, items)
    table = items + derive_backups(items)
    check_layout(table)
    model = a.args[0] if a.emit == "dataset" else None
    if a.emit == "dataset" and model not in MODELS:
        fail(f"unknown model {model}")
    path = a.args[-1]
    with open(path + ".tmp", "w") as out:
        if a.emit == "uids":
            emit_uids(sorted(table, key=lambda i: i["uid"]), out)
        elif a.emit == "dataset":
            emit_dataset(a.data_dir, table, by_name, model, out)
        elif a.emit == "rules":
            emit_rules(a.data_dir, by_name, out)
        elif a.emit == "param-keys":
            emit_param_keys(items, out)
        else:
            emit_param_enum(items, out)
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
