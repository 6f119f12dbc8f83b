// The class registration of the IMGUI module: its rows of the class list (none so far).

#include "Runtime/Objects/ClassListRegistration.h"

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(IMGUI)
