// The animation assets scripts hold references to, and the run-time avatar
// builder; their calls come from the native tables.
namespace OrvelEngine
{
    public partial class Motion : Object
    {
        protected Motion() { }
    }

    public sealed partial class AnimationClip : Motion
    {
    }

    public partial class RuntimeAnimatorController : Object
    {
        protected RuntimeAnimatorController() { }
    }

    public partial class AvatarBuilder
    {
        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription humanDescription)
        {
            return INTERNAL_CALL_BuildHumanAvatarMono(go, ref humanDescription);
        }
    }
}
