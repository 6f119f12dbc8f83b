using OrvelEngine;

// State machine behaviours an Animator's controller carries in the Animator
// call tests: a class, one derived from it and an unrelated one.
namespace AnimatorCallFixtures
{
    public class StepBehaviour : StateMachineBehaviour { }
    public class LeapBehaviour : StepBehaviour { }
    public class OtherBehaviour : StateMachineBehaviour { }
}
