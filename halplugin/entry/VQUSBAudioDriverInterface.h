#pragma once
// The plug-in's entry: the factory and the static driver interface whose
// entries the audio server calls for every object. Each entry checks its
// driver reference and pointers, looks its object up by id, forwards to one
// operation of the object and turns a thrown status into its result
// ('what' for any other exception); no exception leaves an entry.

#include <CoreAudio/AudioServerPlugIn.h>

extern "C" {

// The driver reference for the audio server's plug-in type, null for any
// other type.
__attribute__((visibility("default"))) void* VQUSBAudio_Create(CFAllocatorRef inAllocator,
                                                               CFUUIDRef inRequestedTypeUUID);
}

// The reference the host is handed: the address of the pointer to the table.
AudioServerPlugInDriverRef VQUSBAudioDriverRef();
