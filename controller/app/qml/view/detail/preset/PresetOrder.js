.pragma library

// The presets of the list that the names give, in the names' order; a name
// the list lacks is left out, and so is every preset not named.
function inOrder(list, names) {
    return names.map(name => list.find(preset => preset.key === name)).filter(preset => preset !== undefined)
}
