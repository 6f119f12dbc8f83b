/*
 * Gives the physics manager's three controller hooks bodies that do nothing.
 */
#include "Runtime/Physics/CharacterControllerManager.h"

void CharacterController::CreateControllerManager()
{
}

void CharacterController::UpdateControllerManager()
{
}

void CharacterController::CleanupControllerManager()
{
}
