// The legacy Animation component, the script side of its states and clips,
// and animator override controllers; their calls come from the native tables.
namespace OrvelEngine
{
    public enum WrapMode
    {
        Once = 1,
        Loop = 2,
        PingPong = 4,
        Default = 0,
        ClampForever = 8,
        Clamp = 1
    }

    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4
    }

    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 2
    }

    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1
    }

    public enum AnimationCullingType
    {
        AlwaysAnimate = 0,
        BasedOnRenderers = 1
    }

    public sealed partial class AnimationClip
    {
        public AnimationClip()
        {
            Internal_CreateAnimationClip(this);
        }

        public void EnsureQuaternionContinuity() { INTERNAL_CALL_EnsureQuaternionContinuity(this); }
        public void ClearCurves() { INTERNAL_CALL_ClearCurves(this); }

        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }

        public void AddEvent(AnimationEvent evt) { AddEventInternal(evt); }

        public AnimationEvent[] events
        {
            get { return (AnimationEvent[])GetEventsInternal(); }
            set { SetEventsInternal(value); }
        }
    }

    public sealed partial class Animation : Behaviour
    {
        public void Stop() { INTERNAL_CALL_Stop(this); }
        public void Stop(string name) { Internal_StopByName(name); }
        public void Rewind(string name) { Internal_RewindByName(name); }
        public void Rewind() { INTERNAL_CALL_Rewind(this); }
        public void Sample() { INTERNAL_CALL_Sample(this); }
        public bool Play(PlayMode mode = PlayMode.StopSameLayer) { return PlayDefaultAnimation(mode); }
        public void AddClip(AnimationClip clip, string newName) { AddClip(clip, newName, int.MinValue, int.MaxValue); }
        public void RemoveClip(string clipName) { RemoveClip2(clipName); }
        public void SyncLayer(int layer) { INTERNAL_CALL_SyncLayer(this, layer); }

        public AnimationState this[string name] { get { return GetState(name); } }

        public Bounds localBounds
        {
            get { Bounds value; INTERNAL_get_localBounds(out value); return value; }
            set { INTERNAL_set_localBounds(ref value); }
        }
    }

    public partial class AnimatorOverrideController : RuntimeAnimatorController
    {
        public AnimatorOverrideController()
        {
            Internal_CreateAnimationSet(this);
        }

        public AnimationClip this[string name]
        {
            get { return Internal_GetClipByName(name, true); }
            set { Internal_SetClipByName(name, value); }
        }

        public AnimationClip this[AnimationClip clip]
        {
            get { return Internal_GetClip(clip, true); }
            set { Internal_SetClip(clip, value); }
        }
    }
}
