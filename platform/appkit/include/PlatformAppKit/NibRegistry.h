#pragma once
// Nibs built in code: each name gives a function that makes the nib's view
// tree for its owner and connects the owner's outlets. Not a platform API:
// ours, in place of the nib files.

#include <functional>
#include <string>

class NSObject;
class NSView;

namespace platform::appkit {

// Makes the nib's top view (one reference for the caller) for the owner.
using NibBuilder = std::function<NSView*(NSObject* owner)>;

// Registered once per process, before first use; a second registration of
// a name replaces the first.
void registerNib(const std::string& name, NibBuilder builder);
// Null when no nib has the name.
NSView* loadNib(const std::string& name, NSObject* owner);

}  // namespace platform::appkit
