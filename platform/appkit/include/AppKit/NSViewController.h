#pragma once
// Manages one view, loaded from the nib of its name when first asked for.

#include <Foundation/NSObject.h>

#include <string>

class NSBundle;
class NSString;
class NSView;

class NSViewController : public NSObject {
 public:
  NSViewController* initWithNibName(NSString* nibName, NSBundle* bundle);

  // Loads the view on first use; null when the nib is not known.
  NSView* view();
  void setView(NSView* view);
  NSString* nibName() const;
  // The nib name as UTF-8. Not an AppKit name.
  const std::string& nibNameText() const { return nibName_; }

 protected:
  ~NSViewController() override;
  // Builds the view from the nib of the controller's name.
  virtual void loadView();

 private:
  std::string nibName_;
  NSView* view_ = nullptr;
  BOOL loaded_ = NO;
};
