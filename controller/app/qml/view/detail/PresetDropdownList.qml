import QtQuick
import "qrc:/view/common"

// A page's presets of one kind as a drop-down list of entries
// {index, name, path, type}. A choice of the user reports
// `chosen`; selecting from script reports nothing.
GmDropdownList {
    id: list

    signal chosen()

    model: ListModel {
        id: entries
    }

    // The entries anew from the preset store's {key, path, type}; the name
    // shown before stays chosen when it is still there.
    function build(presets) {
        const shown = currentName
        entries.clear()
        presets.forEach((preset, i) => entries.append({ index: i, name: preset.key, path: preset.path,
                                                        type: preset.type }))
        currentIndex = find(shown)
    }

    // Built anew only when the presets differ from the entries.
    function refresh(presets) {
        const same = presets.length === entries.count
                     && presets.every((preset, i) => entries.get(i).path === preset.path
                                                      && entries.get(i).name === preset.key)
        if (!same)
            build(presets)
    }

    // The index of the entry of the name (and, when given, the attribute);
    // -1 when there is none.
    function find(name, type) {
        for (let i = 0; i < entries.count; ++i) {
            const entry = entries.get(i)
            if (entry.name === name && (type === undefined || entry.type === type))
                return i
        }
        return -1
    }

    function selectName(name) {
        const i = find(name)
        if (i >= 0)
            currentIndex = i
        return i >= 0
    }

    // The entry at the index; null when there is none.
    function entryAt(i) {
        return i >= 0 && i < entries.count ? entries.get(i) : null
    }

    function pathAt(i) {
        const entry = entryAt(i)
        return entry !== null ? entry.path : ""
    }

    // The chosen entry's file; empty when none is chosen.
    function path() {
        return pathAt(currentIndex)
    }

    function names() {
        const listed = []
        for (let i = 0; i < entries.count; ++i)
            listed.push(entries.get(i).name)
        return listed
    }

    onActivated: chosen()
}
