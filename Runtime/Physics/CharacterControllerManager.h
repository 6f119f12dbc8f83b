#pragma once

// The character controllers' manager hooks that the physics manager calls
// when the scene is created, re-created and torn down (the controllers
// themselves come with their own code).

class CharacterController
{
public:
    static void CreateControllerManager();
    static void UpdateControllerManager();
    static void CleanupControllerManager();
};
