#pragma once
// A control whose value is one of a list of selections, each with a text.

#include <IOKit/audio/IOAudioControl.h>
#include <libkern/c++/OSArray.h>

class IOAudioSelectorControl : public IOAudioControl {
  OSDeclareDefaultStructors(IOAudioSelectorControl)

 public:
  static IOAudioSelectorControl* create(SInt32 initialValue, UInt32 channelID,
                                        const char* channelName, UInt32 cntrlID, UInt32 subType,
                                        UInt32 usage);

  IOReturn addAvailableSelection(SInt32 selectionValue, const char* selectionDescription);
  UInt32 getNumSelections() const;
  // The text of a selection value; null when none has that value.
  const char* getSelectionText(SInt32 selectionValue) const;
  // Refuses a value that is not one of the selections before the handler runs.
  IOReturn setValue(SInt32 newValue) override;

 protected:
  void free() override;

 private:
  OSArray* selections_ = nullptr;
};
