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

  id identifier() const { return m_identifier; }
  NSString* label() const;
  void setLabel(NSString* label);
  NSView* view() const { return m_view; }
  void setView(NSView* view);
  // The label as UTF-8, for the renderer. Not an AppKit name.
  const std::string& labelText() const { return m_label; }

 private:
  ~NSTabViewItem() override;
  id m_identifier;
  std::string m_label;
  NSView* m_view = nullptr;
};
