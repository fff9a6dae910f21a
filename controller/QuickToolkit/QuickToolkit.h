#pragma once

namespace QuickToolkit {

// Makes the module "QuickToolkit" 1.0 known to QML: its resources under
// ":/QuickToolkit/", four singletons (one instance per engine) and three
// creatable types. Once, before the main QML file loads.
void registerTypesInQml();

}  // namespace QuickToolkit
