/*
 * Defines the shared application service table, zero-initialised until something fills it.
 */
#include "Runtime/Mono/ScriptingBindings/ApplicationServices.h"

ApplicationServices gApplicationServices = {};
