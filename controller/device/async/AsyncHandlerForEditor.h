#pragma once
// The async handler whose bridges post their news to the instance's event
// driver.

#include "AsyncHandler.h"

class MyEventDriver;

class AsyncHandlerForEditor final : public AsyncHandler {
 public:
  AsyncHandlerForEditor(IMemAPI* memApi, MyEventDriver* driver);

 protected:
  IBulkLibProcess* createBulkDevProcess(IUsbBulkDev* device, IBulkDevNotification* target) override;
  IBulkLibProcess* createBulkPortProcess(IUsbBulkPort* port,
                                         IBulkPortNotification* target) override;

 private:
  MyEventDriver* driver_;
};
