.pragma library

// Turns a function that reports through an error-first callback into one
// that returns a promise.
function promisify(fn) {
    if (typeof fn !== "function")
        throw new TypeError("Argument to promisify must be a function")
    return function () {
        var self = this
        var args = Array.prototype.slice.call(arguments)
        return new Promise(function (resolve, reject) {
            args.push(function (err) {
                if (err) {
                    reject(err)
                    return
                }
                var values = Array.prototype.slice.call(arguments, 1)
                resolve(values.length === 1 ? values[0] : values)
            })
            fn.apply(self, args)
        })
    }
}
