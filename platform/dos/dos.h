// The control-program services of the layer, all in one include.
#pragma once

#include "platform/dos/beep.h"
#include "platform/dos/clock.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"
#include "platform/dos/find.h"
#include "platform/dos/pipe.h"
#include "platform/dos/session.h"
#include "platform/dos/thread.h"
