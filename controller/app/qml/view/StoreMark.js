.pragma library

// Whether a changed-since-stored mark (the store button, a tab's dot) shows
// after a change of its flags or of the lock: a cleared flag always hides
// it; a set flag shows it unless the buttons are locked, when it stays as
// it was.
function shown(wasShown, anySet, locked) {
    if (!anySet)
        return false
    return locked ? wasShown : true
}

// Whether a flag's accessor holds a set flag.
function isSet(accessor) {
    return accessor.isActive() && accessor.value() !== 0
}
