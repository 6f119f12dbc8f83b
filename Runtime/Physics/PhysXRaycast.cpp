#include "Runtime/Physics/PhysXRaycast.h"

void PhysXRaycast::InitializeClass()
{
}

void PhysXRaycast::CleanupClass()
{
}
