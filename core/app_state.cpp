// The program's one AppState, constant-initialised before any code runs.
#include "core/app_state.h"

constinit AppState appState;
