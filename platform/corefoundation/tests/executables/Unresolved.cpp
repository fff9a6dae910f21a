// A bundle executable that needs a symbol nothing defines, so it cannot load.

extern "C" int velmorMissingFunction();

extern "C" __attribute__((visibility("default"))) int velmorCallMissing() {
  return velmorMissingFunction();
}
