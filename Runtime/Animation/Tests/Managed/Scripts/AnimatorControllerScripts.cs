using OrvelEngine;

// Behaviour classes of the animator controller tests: two state machine
// behaviours, one derived from the other, and an unrelated script.
namespace ControllerFixtures
{
    public class StepBehaviour : StateMachineBehaviour { }
    public class LeapBehaviour : StepBehaviour { }
    public class Unrelated : DizoDadurized { }
}
