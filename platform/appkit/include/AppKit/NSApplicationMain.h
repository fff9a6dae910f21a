#pragma once
// The program's start: a Qt application whose loop runs on the platform
// clock and hosts the main run loop, so windows are drawn on screen; the
// main nib ("MainMenu") loaded with the shared application as its owner;
// then the application's run loop. The principal class is made by main
// before, in place of the bundle's key. Returns 0 when the application ends.

int NSApplicationMain(int argc, const char* argv[]);
