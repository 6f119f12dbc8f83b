// The class registrations of the two cluster modules: the renderer has no
// class, cluster input registers ClusterInputManager.

#include "Runtime/Objects/ClassListRegistration.h"

ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(ClusterRenderer)
ORVEL_DEFINE_MODULE_CLASS_REGISTRATION(ClusterInput)
