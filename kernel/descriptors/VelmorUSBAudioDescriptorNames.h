#pragma once
// The IOAudioFamily front-end uses the descriptor model under the names
// without the trailing 3; they are the same classes.

#include "VelmorUSBAudio0100ControlInterface3.h"
#include "VelmorUSBAudio0100StreamInterface3.h"
#include "VelmorUSBAudio0200ControlInterface3.h"
#include "VelmorUSBAudio0200StreamInterface3.h"
#include "VelmorUSBAudioConfiguration3.h"

using VelmorUSBAudioConfiguration = VelmorUSBAudioConfiguration3;
using VelmorUSBAudioInterface = VelmorUSBAudioInterface3;
using VelmorUSBAudioStreamInterface = VelmorUSBAudioStreamInterface3;
using VelmorUSBAudio0100StreamInterface = VelmorUSBAudio0100StreamInterface3;
using VelmorUSBAudio0200StreamInterface = VelmorUSBAudio0200StreamInterface3;
using VelmorUSBAudioControlInterface = VelmorUSBAudioControlInterface3;
using VelmorUSBAudio0100ControlInterface = VelmorUSBAudio0100ControlInterface3;
using VelmorUSBAudio0200ControlInterface = VelmorUSBAudio0200ControlInterface3;
using VelmorUSBAudioEndpoint = VelmorUSBAudioEndpoint3;
using VelmorUSBAudioEndpointCompanion = VelmorUSBAudioEndpointCompanion3;
using VelmorUSBAudioClockSource = VelmorUSBAudioClockSource3;
