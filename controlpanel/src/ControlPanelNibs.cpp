#include "ControlPanelNibs.h"

#include <PlatformAppKit/NibRegistry.h>

#include "DJ7AudioView.h"
#include "LM2VView.h"
#include "TK3View.h"
#include "TK5XView.h"
#include "TK5YView.h"
#include "TK7ZView.h"
#include "TK9XView.h"
#include "USBControlPanelAppDelegate.h"

void RegisterControlPanelNibs() {
  using platform::appkit::registerNib;
  registerNib("TK9XView", &TK9XView::BuildNib);
  registerNib("DJ7AudioView", &DJ7AudioView::BuildNib);
  registerNib("TK5XView", &TK5XView::BuildNib);
  registerNib("LM2VView", &LM2VView::BuildNib);
  registerNib("TK7ZView", &TK7ZView::BuildNib);
  registerNib("TK3View", &TK3View::BuildNib);
  registerNib("TK5YView", &TK5YView::BuildNib);
  // The main nib makes the delegate and its window for the application; it
  // has no top view of its own.
  registerNib("MainMenu", [](NSObject* owner) -> NSView* {
    USBControlPanelAppDelegate::LoadMainNib(static_cast<NSApplication*>(owner));
    return nullptr;
  });
}
