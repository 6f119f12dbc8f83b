#include "Runtime/ScriptingBindings/ApplicationServices.h"

ApplicationServices gApplicationServices = {};
