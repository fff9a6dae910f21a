#!/usr/bin/env python3
"""Generates the mixer model tables from modellib/data.

  gen_model_tables.py DATA_DIR --emit layout OUT            SmdLayout.h: image and uid numbers
  gen_model_tables.py DATA_DIR --emit uids OUT              SmdUid.h: uid constants
  gen_model_tables.py DATA_DIR --emit dataset MODEL OUT     one model's data set (.cpp)
  gen_model_tables.py DATA_DIR --emit rules OUT             the rule tables (.cpp)
  gen_model_tables.py DATA_DIR --emit param-keys OUT        the 375 parameter keys (.h)
  gen_model_tables.py DATA_DIR --emit param-enum OUT        ParameterID enumerators (.inc)
  gen_model_tables.py DATA_DIR --emit file-lists OUT        chunk-file item lists and the
                                                            working-to-backup uid map (.cpp)

Every layout fact is checked here, so a transcription slip fails the build.
"""

import argparse
import csv
import os
import sys

MODELS = {"QK10": 0, "QK20": 1}
# Set from layout.csv and structures.csv by load_layout: one place for the
# numbers the engine's headers and these checks share.
IMAGE_SIZE = BLOCK_AREA = BACKUP_SHIFT = FIRST_BACKUP_UID = UID_MAX = WORKING_ITEMS = None
CHANNELS_MAX = None
STRUCTURES = {}
STRUCTURE_NAMES = {}


def fail(message):
    sys.exit("gen_model_tables: " + message)


def read_csv(data_dir, name):
    """Rows as dicts; each carries '_where', the file and line for messages."""
    with open(os.path.join(data_dir, name), newline="") as f:
        rows = list(csv.DictReader(f))
    for line, r in enumerate(rows, start=2):
        r["_where"] = f"{name} row {line}"
    return rows


def number(r, field):
    text = r.get(field)
    try:
        return int(text, 0)
    except (TypeError, ValueError):
        fail(f"{r['_where']}: {field} {text!r} is not a number")


def load_layout(data_dir):
    global IMAGE_SIZE, BLOCK_AREA, BACKUP_SHIFT, FIRST_BACKUP_UID, UID_MAX, WORKING_ITEMS
    global CHANNELS_MAX
    values = {r["name"]: number(r, "value") for r in read_csv(data_dir, "layout.csv")}
    names = ["SMD_MIXER_SIZE", "SMD_BLOCK_AREA", "SMD_BACKUP_SHIFT", "SMD_FIRST_BACKUP_UID",
             "SMD_ITEM_UID_MAX", "SMD_WORKING_ITEM_COUNT", "SMD_CHANNELS_MAX"]
    missing = [n for n in names if n not in values]
    if missing:
        fail(f"layout.csv: missing {missing}")
    (IMAGE_SIZE, BLOCK_AREA, BACKUP_SHIFT, FIRST_BACKUP_UID, UID_MAX, WORKING_ITEMS,
     CHANNELS_MAX) = (values[n] for n in names)
    for r in read_csv(data_dir, "structures.csv"):
        sid, channels, stride = number(r, "id"), number(r, "channels"), number(r, "stride")
        if not 1 <= channels <= CHANNELS_MAX:
            fail(f"{r['_where']}: structure {sid} has {channels} channels; "
                 f"the limit is 1 to {CHANNELS_MAX}")
        if sid in STRUCTURES or sid == 0 or stride <= 0:
            fail(f"{r['_where']}: structure {sid} repeated, 0 or without a stride")
        STRUCTURES[sid] = (channels, stride)
        STRUCTURE_NAMES[sid] = r["name"]
    return values


def load_parameters(data_dir):
    rows = read_csv(data_dir, "parameters.csv")
    for expected, r in enumerate(rows):
        if number(r, "uid") != expected:
            fail(f"{r['_where']}: uid {r['uid']} out of order; uids run 0 to "
                 f"{WORKING_ITEMS - 1}")
    if len(rows) != WORKING_ITEMS:
        fail(f"parameters.csv: {len(rows)} rows, not {WORKING_ITEMS}")
    items = []
    for r in rows:
        item = {
            "uid": number(r, "uid"), "key": r["key"], "enum": r["enum"], "name": r["name"],
            "offset": number(r, "offset"), "size": number(r, "size"),
            "count": number(r, "count"), "min": number(r, "min"), "max": number(r, "max"),
            "default": number(r, "default"),
            "qk20_default": number(r, "qk20_default") if r["qk20_default"] else None,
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


def parse_range(word, where):
    lo, _, hi = word.partition("-")
    try:
        return int(lo), int(hi or lo)
    except ValueError:
        fail(f"{where}: {word!r} is not a number or range")


def parse_members(text, by_name, items, where):
    uids = []
    for word in text.split():
        if word == "*":
            uids.append("*")
        elif word.startswith("@"):
            lo, hi = parse_range(word[1:], where)
            uids += [i["uid"] for i in items if lo <= i["offset"] <= hi]
        elif word[0].isdigit():
            lo, hi = parse_range(word, where)
            if not 0 <= lo <= hi < len(items):
                fail(f"{where}: uid {word} outside 0 to {len(items) - 1}")
            uids += list(range(lo, hi + 1))
        elif word in by_name:
            uids.append(by_name[word]["uid"])
        else:
            fail(f"{where}: unknown member {word}")
    return uids


def apply_masks(data_dir, items):
    by_name = {i["name"]: i for i in items}
    for i in items:
        i.update(structure=0, task=None, detail=0, relation=0, realtime=0)
    for r in read_csv(data_dir, "item_masks.csv"):
        kind, value = r["kind"], number(r, "value")
        if kind not in ("structure", "task", "realtime", "detail", "relation"):
            fail(f"{r['_where']}: unknown kind {kind!r}")
        for uid in parse_members(r["members"], by_name, items, r["_where"]):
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
        if i["structure"] != 0 and i["structure"] not in STRUCTURES:
            fail(f"{i['name']}: unknown channel structure {i['structure']}")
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


def emit_layout(values, out):
    header(out, "layout.csv and structures.csv")
    out.write("#pragma once\n\n#include <cstdint>\n\n// The image layout, item numbering and channel "
              "structures.\n")
    for name, value in values.items():
        kind = "uint16_t" if "UID" in name or "COUNT" in name or "CHANNELS" in name else "uint32_t"
        out.write(f"constexpr {kind} {name} = {value};\n")
    for sid, (channels, stride) in STRUCTURES.items():
        name = STRUCTURE_NAMES[sid]
        out.write(f"constexpr uint16_t SMD_STR_{name} = {sid};\n"
                  f"constexpr uint16_t SMD_{name}_SLOTS = {channels};\n"
                  f"constexpr uint32_t SMD_{name}_STRIDE = {stride};\n")


def expand_file_lists(data_dir, table):
    """The chunk-file item lists: {list: [(channels, [uid...]), ...]} in file order."""
    by_uid = {i["uid"]: i for i in table}
    backup_of = {i["working"]["uid"]: i["uid"] for i in table if "working" in i}
    by_name = {i["name"]: i for i in table if i["uid"] < WORKING_ITEMS}
    working = [i for i in table if i["uid"] < WORKING_ITEMS]
    lists = {}
    for r in read_csv(data_dir, "file_lists.csv"):
        where, words = r["_where"], r["members"].split()
        backup = bool(words) and words[0] == "backup"
        if backup:
            words = words[1:]
        if len(words) == 1 and ":" in words[0]:
            source, _, span = words[0].partition(":")
            if source not in lists:
                fail(f"{where}: {source} is not a list above this row")
            lo, hi = parse_range(span, where)
            if not 1 <= lo <= hi <= len(lists[source]):
                fail(f"{where}: {source} has no sections {span}")
            if r["channels"]:
                fail(f"{where}: a copied section keeps its own channel count")
            sections = [(c, list(u)) for c, u in lists[source][lo - 1:hi]]
        else:
            members = parse_members(" ".join(words), by_name, working, where)
            sections = [(number(r, "channels"), members)]
        for channels, uids in sections:
            if backup:
                missing = [u for u in uids if u not in backup_of]
                if missing:
                    fail(f"{where}: uids {missing} have no backup item")
                uids = [backup_of[u] for u in uids]
            for u in uids:
                item = by_uid[u]
                have = STRUCTURES.get(item["structure"], (1, 0))[0]
                if have != channels:
                    fail(f"{where}: {item['name']} has {have} channels, the section {channels}")
            lists.setdefault(r["list"], []).append((channels, uids))
    return lists, backup_of


def emit_file_lists(data_dir, table, out):
    lists, backup_of = expand_file_lists(data_dir, table)
    header(out, "file_lists.csv and parameters.csv")
    out.write("#include <ModelLib/SmdFileLists.h>\n\n")
    for name, sections in lists.items():
        out.write(f"const T_FILE_ITEM {name}[] = {{\n")
        for channels, uids in sections:
            out.write(f"  {{SMD_FILE_MARKER | {channels}, 0}},\n")
            for start in range(0, len(uids), 8):
                out.write("  " + " ".join(f"{{SMD_FILE_ITEM, {u}}}," for u in uids[start:start + 8])
                          + "\n")
        out.write("  {SMD_FILE_END, 0},\n};\n\n")
    out.write("const uint16_t smd_BackupUidTbl[SMD_WORKING_ITEM_COUNT] = {\n")
    row = [str(backup_of.get(u, "SMD_NO_BACKUP")) for u in range(WORKING_ITEMS)]
    for start in range(0, WORKING_ITEMS, 12):
        out.write("  " + ", ".join(row[start:start + 12]) + ",\n")
    out.write("};\n")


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
                        choices=["layout", "uids", "dataset", "rules", "param-keys", "param-enum",
                                 "file-lists"])
    parser.add_argument("args", nargs="+")
    a = parser.parse_args()
    layout = load_layout(a.data_dir)
    items = load_parameters(a.data_dir)
    by_name = apply_masks(a.data_dir, items)
    table = items + derive_backups(items)
    check_layout(table)
    model = a.args[0] if a.emit == "dataset" else None
    if a.emit == "dataset" and model not in MODELS:
        fail(f"unknown model {model}")
    path = a.args[-1]
    with open(path + ".tmp", "w") as out:
        if a.emit == "layout":
            emit_layout(layout, out)
        elif a.emit == "file-lists":
            emit_file_lists(a.data_dir, table, out)
        elif a.emit == "uids":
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
