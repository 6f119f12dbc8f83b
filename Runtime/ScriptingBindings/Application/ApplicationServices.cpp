/*
 * Defines the service table, zero-initialised so that every slot starts empty.
 */
#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"

ApplicationServices gApplicationServices = {};
