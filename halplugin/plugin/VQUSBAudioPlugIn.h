#pragma once
// The plug-in object, id 1, class 'aplg': the owner of every device. Made
// once, at the first VQUSBAudio_Create or Initialize, and activated then; it
// is never released. sHost is the host interface the audio server hands
// over at Initialize.

#include "VQUSBAudioObject.h"

class VQUSBAudioPlugIn : public VQUSBAudioObject {
 public:
  // Makes, maps and activates the object the first time.
  static VQUSBAudioPlugIn& GetInstance();

  static AudioServerPlugInHostRef sHost;

 private:
  VQUSBAudioPlugIn();
};
