/*
 * Defines the one global PlayerLoopCallbacks instance, initialised from empty braces.
 */
#include "Runtime/Player/Settings/PlayerLoopCallbacks.h"

PlayerLoopCallbacks gPlayerLoopCallbacks = {};
