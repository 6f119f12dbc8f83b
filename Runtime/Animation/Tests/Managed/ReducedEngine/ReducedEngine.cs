// An engine assembly that lacks some of the classes the animation code looks
// up: no AnimatorStateInfo (which it requires) and no AnimatorClipInfo (which
// it may do without); the controller playable sits in the Director namespace.
namespace OrvelEngine
{
    public class Object
    {
    }
    public sealed class AnimationEvent
    {
    }
    public sealed class AnimationState
    {
    }
    public class Animator
    {
    }
    public struct HumanBone
    {
        internal int m_Unused;
    }
    public struct SkeletonBone
    {
        internal int m_Unused;
    }
}

namespace OrvelEngine.Experimental.Director
{
    public class AnimatorControllerPlayable
    {
    }
}
