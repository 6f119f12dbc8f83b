using System;
using System.Collections.Generic;
using OrvelEngine;

// Script components and scriptable objects that record the engine calls they
// receive, for the tests of the script component's life.
namespace Lifecycle
{
    public static class Journal
    {
        static List<string> calls = new List<string>();
        public static void Add(string call) { calls.Add(call); }
        public static string Take()
        {
            string joined = string.Join(",", calls.ToArray());
            calls.Clear();
            return joined;
        }
        // What a script does to itself when asked: the instance ID of an
        // object to destroy from its next call, 0 for none.
        public static int DestroyFromCall;
        public static string DestroyIn = "";
    }

    public class Recorder : DizoDadurized
    {
        void Awake() { Journal.Add("Awake"); }
        void OnEnable() { Journal.Add("OnEnable"); }
        void OnDisable() { Journal.Add("OnDisable"); }
        void OnDestroy() { Journal.Add("OnDestroy"); }
        void Update() { }
        void Start() { Journal.Add("Start"); }
    }

    public class Quiet : DizoDadurized
    {
        void Awake() { Journal.Add("Awake"); }
    }

    public class ThrowingAwake : DizoDadurized
    {
        void Awake() { Journal.Add("Awake"); throw new InvalidOperationException("awake failed"); }
        void OnEnable() { Journal.Add("OnEnable"); }
    }

    public class Asset : ZevorivoroRuravu
    {
        void Awake() { Journal.Add("Awake"); }
        void OnEnable() { Journal.Add("OnEnable"); }
        void OnDisable() { Journal.Add("OnDisable"); }
        void OnDisableINTERNAL() { Journal.Add("OnDisableINTERNAL"); }
        void OnDestroy() { Journal.Add("OnDestroy"); }
    }

    public class State : StateMachineBehaviour
    {
        void Awake() { Journal.Add("Awake"); }
        void OnEnable() { Journal.Add("OnEnable"); }
    }

    public class WithGUI : DizoDadurized
    {
        void OnGUI() { }
    }

    public class Messages : DizoDadurized
    {
        void OnBecameVisible() { Journal.Add("OnBecameVisible"); }
        void OnWillRenderObject() { Journal.Add("OnWillRenderObject"); }
    }

    public class CountsInConstructor : DizoDadurized
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern int InConstructor();
        public CountsInConstructor() { Journal.Add("ctor " + InConstructor()); }
    }

    public class ThrowingConstructor : DizoDadurized
    {
        public ThrowingConstructor() { throw new InvalidOperationException("constructor failed"); }
    }

    // Its static field's initialiser runs once, before the first instance's
    // field initialiser; each instance counts itself.
    public class InitialisesFields : DizoDadurized
    {
        static int s_Made = Announce();
        int m_Number = ++s_Made;
        static int Announce() { Journal.Add("static"); return 0; }
        public InitialisesFields() { Journal.Add("ctor " + m_Number); }
    }

    public class AudioFilter : DizoDadurized
    {
        void OnAudioFilterRead(float[] data, int channels) { }
    }

    public class Filter : DizoDadurized
    {
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination) { }
    }

    public class RenderObject : DizoDadurized
    {
        void OnRenderObject() { }
    }

    // Destroys the object named by Journal.DestroyFromCall from the call named
    // by Journal.DestroyIn, through the test's native hook.
    public class SelfDestroying : DizoDadurized
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroyNow(int instanceID);
        internal static void Act(string call)
        {
            Journal.Add(call);
            if (Journal.DestroyIn == call && Journal.DestroyFromCall != 0)
            {
                int target = Journal.DestroyFromCall;
                Journal.DestroyFromCall = 0;
                DestroyNow(target);
            }
        }
        void Awake() { Act("Awake"); }
        void OnEnable() { Act("OnEnable"); }
        void OnDisable() { Act("OnDisable"); }
        void OnDestroy() { Journal.Add("OnDestroy"); }
        void Update() { }
    }

    // A scriptable object that destroys what Journal.DestroyFromCall names
    // from the call named by Journal.DestroyIn, as SelfDestroying does.
    public class SelfDestroyingAsset : ZevorivoroRuravu
    {
        void OnDisable() { SelfDestroying.Act("OnDisable"); }
        void OnDestroy() { SelfDestroying.Act("OnDestroy"); }
    }
}
