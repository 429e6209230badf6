// The shell services of the layer, all in one include: profiles, desktop
// objects, the file manager, and the registry of top-level windows.
#pragma once

#include "platform/shell/launch.h"
#include "platform/shell/objects.h"
#include "platform/shell/prf.h"
#include "platform/shell/window_registry.h"
