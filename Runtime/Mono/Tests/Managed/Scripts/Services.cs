using System;

// A class of the global namespace, for searches without a namespace.
public class GlobalProbe { }

namespace Fixtures
{
    // Targets of the native invocation tests.
    public class Invocations
    {
        public static int Calls;
        public int Value = 7;

        public int Instance() { Calls++; return Value; }
        public static int Static() { Calls++; return 42; }
        public static bool True() { Calls++; return true; }
        public static int Throws() { Calls++; throw new InvalidOperationException("thrown on purpose"); }
        public static int TakesTwo(int number, Invocations target) { Calls++; return number; }
        public static void Empty() { }
        public static int CallCount() { return Calls; }

        public static int LastInstanceID;
        public static void TakesObject(OrvelEngine.Object target) { LastInstanceID = target == null ? -1 : target.GetInstanceID(); }
        public static int GetLastInstanceID() { return LastInstanceID; }
    }

    public class Unrelated { }

    // Classes derived from the engine's managed classes.
    public class UserComponent : OrvelEngine.Component { }
    public class UserScript : OrvelEngine.DizoDadurized { }
    public class UserScriptable : OrvelEngine.ZevorivoroRuravu { }
    // A script named like an engine class: still a script.
    public class Transform : OrvelEngine.DizoDadurized { }

    // The managed face of a native object that is no engine object.
    public class TrackedFace
    {
#pragma warning disable 0649 // set by the engine
        IntPtr m_Ptr;
#pragma warning restore 0649
        public IntPtr Ptr { get { return m_Ptr; } }
    }
}
