#pragma once

// The engine-facing raycast interface; its class set-up is run by the physics
// manager's class initialisation (the raycast operations come with it).

class PhysXRaycast
{
public:
    static void InitializeClass();
    static void CleanupClass();
};
