#pragma once
// One tab of a tab view: its identifier, label and view.

#include <Foundation/NSObject.h>

#include <string>

class NSString;
class NSView;

class NSTabViewItem final : public NSObject {
 public:
  // The identifier is retained.
  explicit NSTabViewItem(id identifier);

  id identifier() const { return identifier_; }
  NSString* label() const;
  void setLabel(NSString* label);
  NSView* view() const { return view_; }
  void setView(NSView* view);
  // The label as UTF-8, for the renderer. Not an AppKit name.
  const std::string& labelText() const { return label_; }

 private:
  ~NSTabViewItem() override;
  id identifier_;
  std::string label_;
  NSView* view_ = nullptr;
};
