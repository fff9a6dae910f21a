// Stream creation from the descriptor model and the personality, and the
// rate checks that walk the same settings, through the shared walk; the
// engine's side of it adds the streams to its two lists.
#include "VelmorUSBAudioDevice3.h"
#include "VelmorUSBAudioEngine3.h"
#include "VelmorUSBAudioStreamCreation.h"

VelmorUSBAudioStreamControl* VelmorUSBAudioEngine3::createStream(
    const IOUSBInterfaceDescriptor* interfaceDescriptor, bool isInput, UInt32 startingChannel) {
  return createAudioStream(interfaceDescriptor, isInput ? kIODirectionIn : kIODirectionOut,
                           startingChannel);
}

// Takes over the caller's reference on every path, failures included, so the caller must not
// release the stream afterwards, nor pass it to releaseStream().
IOReturn VelmorUSBAudioEngine3::addStream(VelmorUSBAudioStreamControl* stream) {
  IOReturn result = addAudioStream(stream);
  if (result == kIOReturnSuccess) {
    // A reference to the member pointer, so that a list made on first use is stored in the engine
    // and not in a local copy.
    OSArray*& list = stream->getDirection() == kIODirectionIn ? inputStreams_ : outputStreams_;
    if (!list) list = OSArray::withCapacity(2);
    if (!list || !list->setObject(stream->streamService())) result = kIOReturnNoMemory;
  }
  stream->streamService()->release();  // the list and the attachment hold it
  return result;
}

void VelmorUSBAudioEngine3::releaseStream(VelmorUSBAudioStreamControl* stream) {
  // Gives up the creation reference of a stream that was not handed to addStream(), which drops
  // that reference itself.
  stream->streamService()->release();
}

VelmorUSBAudioStreamControl* VelmorUSBAudioEngine3::getStream(bool isInput, UInt32 index) {
  OSArray* list = isInput ? inputStreams_ : outputStreams_;
  // An index past the end gives null, because getObject() answers null there and OSDynamicCast
  // passes null through.
  return list ? OSDynamicCast(VelmorUSBAudioStreamControl, list->getObject(index)) : nullptr;
}

void VelmorUSBAudioEngine3::addAvailableFormat(VelmorUSBAudioStreamControl* stream,
                                               const IOAudioStreamFormat& format,
                                               const IOAudioSampleRate& rate) {
  // The same rate serves as lower and upper bound, so each call adds one discrete rate and not a
  // range.
  stream->addAvailableFormat(&format, &rate, &rate);
}

void VelmorUSBAudioEngine3::clearAvailableFormats(VelmorUSBAudioStreamControl* stream) {
  stream->clearAvailableFormats();
}

void VelmorUSBAudioEngine3::setSavedFormat(VelmorUSBAudioStreamControl* stream,
                                           const IOAudioStreamFormat& format) {
  stream->setSavedFormat(&format);
}

IOReturn VelmorUSBAudioEngine3::setCurrentFormat(VelmorUSBAudioStreamControl* stream,
                                                 const IOAudioStreamFormat& format) {
  return stream->setFormat(&format, false);
}

IOReturn VelmorUSBAudioEngine3::createAudioStreams(VelmorUSBAudioDevice3* owner) {
  // The walk object lives only for this call and reaches the engine through the pointer it is
  // given. owner is passed on as it comes, so the caller has to supply the device.
  return VelmorUSBAudioStreamCreation(this, owner).createAudioStreams();
}

IOReturn VelmorUSBAudioEngine3::createAudioStreamsADCV2(VelmorUSBAudioDevice3* owner) {
  return VelmorUSBAudioStreamCreation(this, owner).createAudioStreamsADCV2();
}

bool VelmorUSBAudioEngine3::isAvailableSampleRate(UInt32 rate) {
  VelmorUSBAudioDevice3* owner = device();
  // Without a device no rate counts as available.
  return owner && VelmorUSBAudioStreamCreation(this, owner).isAvailableSampleRate(rate);
}

IOReturn VelmorUSBAudioEngine3::limitAvailableFormats(UInt32 rate) {
  VelmorUSBAudioDevice3* owner = device();
  return owner ? VelmorUSBAudioStreamCreation(this, owner).limitAvailableFormats(rate)
               : kIOReturnError;
}
