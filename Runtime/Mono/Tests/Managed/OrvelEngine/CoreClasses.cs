// Engine classes and methods that native code resolves by name, as empty
// stand-ins: the test edition of the engine assembly only needs them to exist.

namespace OrvelEngine
{
    public class AssemblyIsEditorAssembly
    {
    }
    // A bundle load; its bundle is there once the load is done.
    public sealed partial class AssetBundleCreateRequest : AsyncOperation
    {
    }
    // A load of assets from a bundle, by the name and type it was asked with.
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal System.Type m_Type;

        public Object asset { get { return m_AssetBundle.LoadAsset(m_Path, m_Type); } }
        public Object[] allAssets { get { return m_AssetBundle.LoadAssetWithSubAssets_Internal(m_Path, m_Type); } }
    }
    // Its calls (isDone, progress, priority, allowSceneActivation) come from
    // the generated part. The wrapper holds one reference on the native
    // operation, which its finalizer gives back (a wrapper made without an
    // operation has none to give).
    public partial class AsyncOperation : YieldInstruction
    {
        internal System.IntPtr m_Ptr;

        ~AsyncOperation()
        {
            if (m_Ptr != System.IntPtr.Zero)
                InternalDestroy();
        }
    }
    public sealed partial class WWW
    {
        internal System.IntPtr m_Ptr;
    }
    public partial class AudioSettings
    {
    }
    public sealed partial class BitStream
    {
        internal System.IntPtr m_Ptr;
    }
    public sealed partial class Coroutine
    {
        internal System.IntPtr m_Ptr;
        Coroutine() { }
        ~Coroutine() { ReleaseCoroutine(); }
    }
    public partial class CullingGroup
    {
    }
    public partial class Gradient
    {
    }
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
    public partial struct NetworkPlayer
    {
        internal int index;
    }
    public partial struct NetworkViewID
    {
#pragma warning disable 0649 // filled by the engine
        int a;
        int b;
        int c;
#pragma warning restore 0649
    }
    // A load of resources by path; its asset is looked up by the path and
    // type it was asked with once the load is done.
    public sealed class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal System.Type m_Type;

        public Object asset { get { return Resources.Load(m_Path, m_Type); } }
    }
    [System.AttributeUsage(System.AttributeTargets.Method)]
    public class RPC : System.Attribute
    {
    }
    public class SendMouseEvents
    {
        static void DoSendMouseEvents() { }
        static void SetMouseMoved() { }
    }
    [System.AttributeUsage(System.AttributeTargets.Field)]
    public sealed class SerializeField : System.Attribute
    {
    }
    [System.AttributeUsage(System.AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : System.Attribute
    {
    }
    public class SetupCoroutine
    {
        // Calls the named instance method with the argument converted by the
        // runtime's own conversion rules.
        static object InvokeMember(object behaviour, string name, object variable)
        {
            var method = behaviour.GetType().GetMethod(name, System.Reflection.BindingFlags.Instance |
                System.Reflection.BindingFlags.Public | System.Reflection.BindingFlags.NonPublic);
            var parameterType = method.GetParameters()[0].ParameterType;
            return method.Invoke(behaviour, new object[] { System.Convert.ChangeType(variable, parameterType) });
        }
    }
    [System.AttributeUsage(System.AttributeTargets.Class)]
    public class SharedBetweenAnimatorsAttribute : System.Attribute
    {
    }
    public class YieldInstruction
    {
    }
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;
        public WaitForSeconds(float seconds) { m_Seconds = seconds; }
    }
}

namespace OrvelEngine.Experimental.Director
{
    public enum PlayState
    {
        Paused = 0,
        Playing = 1
    }

    // A controller's clock as a playable's callbacks see it.
    public struct FrameData
    {
        internal int m_UpdateId;
        internal double m_Time;
        internal double m_LastTime;
        internal float m_TimeScale;

        public int updateId { get { return m_UpdateId; } }
        public double time { get { return m_Time; } }
        public double lastTime { get { return m_LastTime; } }
        public float timeScale { get { return m_TimeScale; } }
    }

    public partial class Playable
    {
        // The native playable (cleared by the engine when it takes the playable back).
        internal System.IntPtr m_Ptr;

        public Playable() : this(true) { }
        // Subclasses that make an engine playable of their own pass false.
        internal Playable(bool callCPPConstructor)
        {
            if (callCPPConstructor)
                InstantiateEnginePlayable();
        }

        public virtual void PrepareFrame(FrameData info) { }
        public virtual void ProcessFrame(FrameData info, object playerData) { }
        public virtual void OnSetTime(float localTime) { }
        public virtual void OnSetPlayState(PlayState newState) { }
    }
}

namespace OrvelEngine.Serialization
{
    public class FormerlySerializedAsAttribute
    {
    }
}

