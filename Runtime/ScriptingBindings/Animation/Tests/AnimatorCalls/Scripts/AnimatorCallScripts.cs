using System.Runtime.CompilerServices;
using OrvelEngine;

// State machine behaviours an Animator's controller carries in the Animator
// call tests: a class, one derived from it and an unrelated one; a script
// setting the look-at weights in the IK pass.
namespace AnimatorCallFixtures
{
    public class StepBehaviour : StateMachineBehaviour { }
    public class LeapBehaviour : StepBehaviour { }
    public class OtherBehaviour : StateMachineBehaviour { }

    // In the IK pass of its game object's Animator, sets the look-at weights.
    public class LookAtWeights : DizoDadurized
    {
        public static int passes;

        // Hands the Animator's look-at weights of the pass to the test.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Capture(Animator animator);

        void OnAnimatorIK(int layer)
        {
            Animator animator = (Animator)gameObject.GetComponent(typeof(Animator));
            animator.SetLookAtWeight(0.5f, 0.6f, 1.0f, 0.4f, 0.8f);
            Capture(animator);
            ++passes;
        }
    }
}
