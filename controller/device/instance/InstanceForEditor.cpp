/*
 * Passes driver_ to the async handler and answers each event that arrives with one idle call.
 */
#include "InstanceForEditor.h"

#include <AsyncHandlerForEditor.h>

InstanceForEditor::InstanceForEditor(IMemAPI* memApi) : Instance(memApi), driver_(this) {}

InstanceForEditor::~InstanceForEditor() {
  // The base destructor runs only after driver_ is destroyed, which is too late for this.
  terminate();
}

void InstanceForEditor::handleEvent(QEvent*) {
  idle();
}

IAsyncHandler* InstanceForEditor::createAsyncHandler() {
  return new AsyncHandlerForEditor(mem(), &driver_);
}
