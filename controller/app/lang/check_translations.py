#!/usr/bin/env python3
"""Checks the translation files against the QML that uses them.

usage: check_translations.py [--partial CONTEXT]... QML_ROOT TS_FILE...

Every qsTr("<id>") of a QML file (and every QT_TR_NOOP("<id>"), an id
listed in one place and translated where it is shown) must be an entry of
each translation file under the file's context (its base name; "main" for
main.qml), the files
must hold the same entries, and every entry of a context whose QML file
exists must be used by it. A context whose QML file is not written yet is
not an orphan: its entries wait for the file, and so do the entries of a
context named with --partial, whose QML file is written only in part.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

TRANSLATE_CALL = re.compile(r"""\b(?:qsTr|QT_TR_NOOP)\(\s*(["'])(.*?)\1""")


def entries_of(ts_file):
    entries = set()
    for context in ElementTree.parse(ts_file).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            entries.add((name, message.findtext("source")))
    return entries


def uses_of(qml_root):
    uses = {}
    for qml in sorted(pathlib.Path(qml_root).rglob("*.qml")):
        ids = uses.setdefault(qml.stem, set())
        ids.update(match.group(2) for match in TRANSLATE_CALL.finditer(qml.read_text("utf-8")))
    return uses


def problems(qml_root, ts_files, partial=()):
    found = []
    tables = {ts: entries_of(ts) for ts in ts_files}
    first = tables[ts_files[0]]
    for ts, entries in tables.items():
        for context, text_id in sorted(entries ^ first):
            found.append(f"{ts}: {context} {text_id} is not in every translation file")
    uses = uses_of(qml_root)
    for context, ids in sorted(uses.items()):
        for text_id in sorted(ids):
            for ts, entries in tables.items():
                if (context, text_id) not in entries:
                    found.append(f"{ts}: missing {context} {text_id}")
    for context, text_id in sorted(first):
        if context in uses and context not in partial and text_id not in uses[context]:
            found.append(f"orphaned entry {context} {text_id}: {context}.qml does not use it")
    return found


def main():
    arguments = sys.argv[1:]
    partial = set()
    while len(arguments) >= 2 and arguments[0] == "--partial":
        partial.add(arguments[1])
        arguments = arguments[2:]
    if len(arguments) < 2:
        sys.exit(__doc__)
    found = problems(arguments[0], arguments[1:], partial)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
