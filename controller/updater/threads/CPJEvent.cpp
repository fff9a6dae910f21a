/*
 * Forwards each call to a CMacEventImp, testing the pointer first because the nothrow allocation
 * in the constructor can leave it null.
 */
#include "CPJEvent.h"

#include <new>

#include "CMacEventImp.h"

CPJEvent::CPJEvent() : imp_(new (std::nothrow) CMacEventImp) {}

// Defined here, where CMacEventImp is a complete type, as unique_ptr needs that to delete it.
CPJEvent::~CPJEvent() {
  if (imp_) imp_->Close();
}

bool CPJEvent::Create(const char* name, int unused) {
  return imp_ && imp_->Create(name, unused);
}

bool CPJEvent::Open(const char* name) {
  return imp_ && imp_->Open(name);
}

void CPJEvent::Close() {
  if (imp_) imp_->Close();
}

bool CPJEvent::Set() {
  return imp_ && imp_->Set();
}

void CPJEvent::Send() {
  if (imp_) imp_->Send();
}

bool CPJEvent::Reset() {
  return imp_ && imp_->Reset();
}

int CPJEvent::WaitForSingleObject(uint32_t ms) {
  return imp_ ? imp_->WaitForSingleObject(ms) : 0;
}

bool CPJEvent::Receive(uint32_t ms) {
  return imp_ && imp_->Receive(ms);
}
