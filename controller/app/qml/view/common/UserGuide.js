.pragma library

// The maker's manual site, the one place to change when it moves, and the
// user guide page of a model on it.
const site = "https://manual.velmor.com"

function url(qk10) {
    return site + (qk10 ? "/pa/interfaces/qk10/" : "/pa/interfaces/qk20/")
}
