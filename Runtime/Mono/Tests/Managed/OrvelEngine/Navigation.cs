// The navigation components as scripts find them; their calls come with the
// navigation script interface.
namespace OrvelEngine
{
    public sealed partial class NavMeshAgent : Behaviour
    {
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, ref target); }
    }
    public sealed partial class NavMeshObstacle : Behaviour { }
    public sealed partial class OffMeshLink : Behaviour { }
}
