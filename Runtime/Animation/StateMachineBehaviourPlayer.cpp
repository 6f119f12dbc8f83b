#include "Runtime/Animation/StateMachineBehaviourPlayer.h"

void StateMachineBehaviourPlayer::FireStateMachineBehaviour(int, int, kinetra::statemachine::StateMachineMessage)
{
}
