// The class registration of the terrain module: its rows of the class list, in list order.

#include "Runtime/Objects/ClassListRegistration.h"

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(Terrain)
