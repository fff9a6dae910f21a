.pragma library

// The presets of the list that the names give, in the names' order; a name
// listed twice (vendor and user folder) gives its first entry, and presets
// of other names are left out.
function named(list, names) {
    return names.map(name => list.find(preset => preset.key === name)).filter(preset => preset !== undefined)
}
