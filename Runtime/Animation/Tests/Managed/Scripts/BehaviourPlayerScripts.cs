using System;
using System.Runtime.CompilerServices;
using OrvelEngine;
using Journal = AnimationFixtures.Journal;

// State machine behaviours that the behaviour player calls; each call writes
// the arguments it received into the animation fixtures' journal.
namespace BehaviourPlayerFixtures
{
    public static class Calls
    {
        // Takes the controller away from the playable under test.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RemoveController();
    }

    public class ThreeArguments : StateMachineBehaviour
    {
        public void OnStateEnter(OrvelEngine.Object owner, AnimatorStateInfo info, int layer)
        {
            Journal.Add("three " + Journal.Name(owner) + " " + info.fullPathHash + " " + layer);
        }
        public void OnStateMachineEnter(OrvelEngine.Object owner, int pathHash)
        {
            Journal.Add("machine two " + pathHash);
        }
    }

    public class FourArguments : StateMachineBehaviour
    {
        public void OnStateEnter(OrvelEngine.Object owner, AnimatorStateInfo info, int layer, object playable)
        {
            Journal.Add("four " + info.fullPathHash + " " + layer + " " + Journal.Name(playable));
        }
        public void OnStateMachineEnter(OrvelEngine.Object owner, int pathHash, object playable)
        {
            Journal.Add("machine three " + pathHash + " " + Journal.Name(playable));
        }
    }

    public class Throwing : StateMachineBehaviour
    {
        public void OnStateEnter(OrvelEngine.Object owner, AnimatorStateInfo info, int layer)
        {
            Journal.Add("throwing");
            throw new InvalidOperationException("behaviour failed");
        }
    }

    public class Remover : StateMachineBehaviour
    {
        public void OnStateExit(OrvelEngine.Object owner, AnimatorStateInfo info, int layer)
        {
            Journal.Add("remover");
            Calls.RemoveController();
        }
        public void OnStateMachineExit(OrvelEngine.Object owner, int pathHash)
        {
            Journal.Add("remover machine");
            Calls.RemoveController();
        }
    }

    public class Exiting : StateMachineBehaviour
    {
        public void OnStateExit(OrvelEngine.Object owner, AnimatorStateInfo info, int layer)
        {
            Journal.Add("exiting");
        }
        public void OnStateMachineExit(OrvelEngine.Object owner, int pathHash)
        {
            Journal.Add("exiting machine");
        }
    }

    [SharedBetweenAnimators]
    public class Shared : StateMachineBehaviour { }
}
