#include <AppKit/NSApplicationMain.h>

#include "ControlPanelNibs.h"
#include "USBControlPanelApp.h"

int main(int argc, char* argv[]) {
  RegisterControlPanelNibs();
  // The principal class: made first, so it is the shared application.
  new USBControlPanelApp;
  return NSApplicationMain(argc, const_cast<const char**>(argv));
}
