// A bundle executable for the tests that load and unload one.

extern "C" {
__attribute__((visibility("default"))) int velmorLoadableValue = 7;
}
