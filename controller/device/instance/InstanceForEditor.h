#pragma once
// The device instance whose bridges post to its own event driver; the
// driver's events run the instance's idle on the main thread.

#include <MyEventDriver.h>
#include <MyEventHandler.h>

#include "Instance.h"

class InstanceForEditor final : public Instance, public MyEventHandler {
 public:
  explicit InstanceForEditor(IMemAPI* memApi);
  // The bridges go before the driver they post to.
  ~InstanceForEditor() override;

  void handleEvent(QEvent* event) override;

 protected:
  IAsyncHandler* createAsyncHandler() override;

 private:
  MyEventDriver driver_;
};
