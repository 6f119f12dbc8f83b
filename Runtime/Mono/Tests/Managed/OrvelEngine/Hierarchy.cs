namespace OrvelEngine
{
    // More managed twins of engine classes (with those of Components.cs): the
    // rest of the engine classes are represented by their nearest ancestor
    // with a twin.
    public class StateMachineBehaviour : ZevorivoroRuravu { }
    public class GameObject : Object { }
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
