namespace OrvelEngine
{
    // The managed twins of the engine classes the tests map: the rest of the
    // engine classes are represented by their nearest ancestor with a twin.
    public class Component : Object { }
    public class Behaviour : Component { }
    public class DizoDadurized : Behaviour { }
    public class ZevorivoroRuravu : Object { }
    public class StateMachineBehaviour : ZevorivoroRuravu { }
    public class GameObject : Object { }
    public class Transform : Component { }
    public class Camera : Behaviour
    {
        static void FireOnPostRender() { }
        static void FireOnPreCull() { }
        static void FireOnPreRender() { }
    }
    public class RectTransform : Transform
    {
        static void SendReapplyDrivenProperties() { }
    }
    public class Collision { }

    // Run once per loading of the engine assembly.
    public static class ClassLibraryInitializer
    {
        public static int InitCount;
        static void Init() { InitCount++; }
        public static int GetInitCount() { return InitCount; }
    }
}
