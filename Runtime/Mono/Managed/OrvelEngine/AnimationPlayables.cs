// The animation playables scripts make: each constructor makes its engine
// playable, and the controller playable offers the Animator's state, layer
// and parameter calls (names hash with StringToHash).
namespace OrvelEngine.Experimental.Director
{
    public partial class AnimationPlayable : Playable
    {
        public AnimationPlayable() : this(true) { }

        internal AnimationPlayable(bool callCPPConstructor) : base(false)
        {
            if (callCPPConstructor)
                InstantiateEnginePlayable();
        }
    }

    public partial class AnimationMixerPlayable : AnimationPlayable
    {
        public AnimationMixerPlayable() : base(false)
        {
            InstantiateEnginePlayable();
        }
    }

    public partial class AnimationClipPlayable : AnimationPlayable
    {
        public AnimationClipPlayable(AnimationClip clip) : base(false)
        {
            InstantiateEnginePlayable(clip);
        }
    }

    public partial class AnimatorControllerPlayable : AnimationPlayable
    {
        public AnimatorControllerPlayable(RuntimeAnimatorController controller) : base(false)
        {
            InstantiateEnginePlayable(controller);
        }

        public float GetFloat(string name) { return GetFloatString(name); }
        public float GetFloat(int id) { return GetFloatID(id); }
        public void SetFloat(string name, float value) { SetFloatString(name, value); }
        public void SetFloat(int id, float value) { SetFloatID(id, value); }
        public bool GetBool(string name) { return GetBoolString(name); }
        public bool GetBool(int id) { return GetBoolID(id); }
        public void SetBool(string name, bool value) { SetBoolString(name, value); }
        public void SetBool(int id, bool value) { SetBoolID(id, value); }
        public int GetInteger(string name) { return GetIntegerString(name); }
        public int GetInteger(int id) { return GetIntegerID(id); }
        public void SetInteger(string name, int value) { SetIntegerString(name, value); }
        public void SetInteger(int id, int value) { SetIntegerID(id, value); }
        public void SetTrigger(string name) { SetTriggerString(name); }
        public void SetTrigger(int id) { SetTriggerID(id); }
        public void ResetTrigger(string name) { ResetTriggerString(name); }
        public void ResetTrigger(int id) { ResetTriggerID(id); }
        public bool IsParameterControlledByCurve(string name) { return IsParameterControlledByCurveString(name); }
        public bool IsParameterControlledByCurve(int id) { return IsParameterControlledByCurveID(id); }

        public void CrossFadeInFixedTime(string stateName, float transitionDuration, int layer = -1, float fixedTime = 0.0f)
        {
            CrossFadeInFixedTime(StringToHash(stateName), transitionDuration, layer, fixedTime);
        }
        public void CrossFade(string stateName, float transitionDuration, int layer = -1,
                              float normalizedTime = float.NegativeInfinity)
        {
            CrossFade(StringToHash(stateName), transitionDuration, layer, normalizedTime);
        }
        public void PlayInFixedTime(string stateName, int layer = -1, float fixedTime = float.NegativeInfinity)
        {
            PlayInFixedTime(StringToHash(stateName), layer, fixedTime);
        }
        public void Play(string stateName, int layer = -1, float normalizedTime = float.NegativeInfinity)
        {
            Play(StringToHash(stateName), layer, normalizedTime);
        }
    }
}
