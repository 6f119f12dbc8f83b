using System;
using OrvelEngine;

// Scripts that record how the engine calls them: the first frame, the
// per-frame methods and named calls with one argument.
namespace Dispatch
{
    public class Frames : DizoDadurized
    {
        void Start() { Lifecycle.Journal.Add("Start"); }
        void Update() { Lifecycle.Journal.Add("Update"); }
        void FixedUpdate() { Lifecycle.Journal.Add("FixedUpdate"); }
        void LateUpdate() { Lifecycle.Journal.Add("LateUpdate"); }
    }

    public class MainAndStart : DizoDadurized
    {
        void Main() { Lifecycle.Journal.Add("Main"); }
        void Start() { Lifecycle.Journal.Add("Start"); }
    }

    public class ThrowingStart : DizoDadurized
    {
        void Start() { Lifecycle.Journal.Add("Start"); throw new InvalidOperationException("start failed"); }
        void Update() { Lifecycle.Journal.Add("Update"); }
    }

    public class Unrelated
    {
    }

    public class Hits : DizoDadurized
    {
        void OnControllerColliderHit(Unrelated hit) { Lifecycle.Journal.Add(hit == null ? "hit null" : "hit"); }
    }

    public class Arguments : DizoDadurized
    {
        void TakesFloat(float value) { Lifecycle.Journal.Add("float*4 " + (int)(value * 4)); }
        void TakesDouble(double value) { Lifecycle.Journal.Add("double*4 " + (long)(value * 4)); }
        void TakesInt(int value) { Lifecycle.Journal.Add("int " + value); }
        void TakesString(string value) { Lifecycle.Journal.Add("string " + value); }
        void TakesUnrelated(Unrelated value) { Lifecycle.Journal.Add("unrelated"); }
        void TakesTwo(int a, int b) { Lifecycle.Journal.Add("two"); }
        void TakesNothing() { Lifecycle.Journal.Add("nothing"); }
        void OnCollisionStay() { }
        void OnCollisionExit() { }
        void OnAnimatorIK() { }
        void OnTriggerStay() { }
    }
}

namespace Dispatch
{
    public class Invoked : DizoDadurized
    {
        void a() { Lifecycle.Journal.Add("a"); }
        void b() { Lifecycle.Journal.Add("b"); }
        void WithParameter(int value) { Lifecycle.Journal.Add("parameter"); }
        void Throws() { Lifecycle.Journal.Add("throws"); throw new InvalidOperationException("invoked failed"); }
    }

    public static class Invoker
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void Schedule(int instanceID, string name, float time, float rate);

        public static string TrySchedule(int instanceID, string name, float rate)
        {
            try
            {
                Schedule(instanceID, name, 0.0f, rate);
                return "scheduled";
            }
            catch (Exception e)
            {
                return e.Message;
            }
        }
    }
}

namespace Dispatch
{
    public class Rendering : DizoDadurized
    {
        void Start() { Lifecycle.Journal.Add("Start"); }
        void OnRenderObject() { Lifecycle.Journal.Add("OnRenderObject"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Lifecycle.Journal.Add(source == null && destination == null ? "OnRenderImage" : "OnRenderImage with textures");
        }
    }
}

namespace Dispatch
{
    // Destroys its own component from Start.
    public class StartDestroys : DizoDadurized
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroyNow(int instanceID);
        public int selfID;
        void Start() { Lifecycle.Journal.Add("Start"); DestroyNow(selfID); }
        void Update() { Lifecycle.Journal.Add("Update"); }
    }
}

namespace Dispatch
{
    // Frame methods of the shapes a class's direct entry must keep apart: an
    // inherited one, an override, one with a result (called the general way),
    // and one that throws on every call.
    public class BaseFrames : DizoDadurized
    {
        protected virtual void Update() { Lifecycle.Journal.Add("base Update"); }
        void FixedUpdate() { Lifecycle.Journal.Add("base FixedUpdate"); }
    }

    public class DerivedFrames : BaseFrames
    {
        protected override void Update() { Lifecycle.Journal.Add("derived Update"); }
        int LateUpdate() { Lifecycle.Journal.Add("LateUpdate with a result"); return 1; }
    }

    public class ThrowingUpdate : DizoDadurized
    {
        int m_Calls;
        void Update()
        {
            ++m_Calls;
            Lifecycle.Journal.Add("Update " + m_Calls);
            throw new InvalidOperationException("update " + m_Calls + " failed");
        }
    }
}

namespace Dispatch
{
    // The cheapest frame method: the cost of the dispatch alone.
    public class EmptyUpdate : DizoDadurized
    {
        void Update() { }
    }
}

namespace Dispatch
{
    // Collision messages with the managed records the physics modules make.
    public class Collides : DizoDadurized
    {
        void OnCollisionEnter(Collision collision) { Lifecycle.Journal.Add(collision == null ? "3d null" : "3d"); }
        void OnCollisionEnter2D(Collision2D collision) { Lifecycle.Journal.Add(collision == null ? "2d null" : "2d"); }
    }
}
