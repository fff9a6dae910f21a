/*
 * Builds the parentless placeholder implementation, which the caller has to own.
 */
#include "VXSystemEventImplFactory.h"

#include <new>

#include "VXSystemEventImpl_Template.h"

VXSystemEventAbstractImpl* VXSystemEventImplFactory::createVXImpl() {
  return new (std::nothrow) VXSystemEventImpl_Template();
}
