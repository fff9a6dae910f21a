#pragma once
// The Core MIDI stand-in as a whole.

#include <CoreMIDI/MIDIServices.h>
#include <CoreMIDI/MIDISetup.h>
