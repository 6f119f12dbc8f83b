/*
 * Defines the hook table zero-initialised, so the slots start out null.
 */
#include "Runtime/Settings/PlayerLoopCallbacks.h"

PlayerLoopCallbacks gPlayerLoopCallbacks = {};
