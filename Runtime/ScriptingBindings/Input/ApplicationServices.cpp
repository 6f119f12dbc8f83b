/*
 * Defines the single, zero-initialised gApplicationServices object, which other code shares.
 */
#include "Runtime/ScriptingBindings/Input/ApplicationServices.h"

ApplicationServices gApplicationServices = {};
