using OrvelEngine;

// State machine behaviours whose callbacks the Animator's validators check
// when a script cache is built for them.
namespace AnimatorValidationFixtures
{
    public class WrongStateInfo : StateMachineBehaviour
    {
        // The second parameter should be an AnimatorStateInfo.
        public void OnStateEnter(OrvelEngine.Object owner, int info, int layer, OrvelEngine.Object playable) {}
    }

    public class NoParameters : StateMachineBehaviour
    {
        public void OnStateExit() {}
        public void OnStateMachineEnter() {}
    }
}
