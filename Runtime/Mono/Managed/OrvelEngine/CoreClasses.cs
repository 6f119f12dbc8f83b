// Engine classes and methods that native code resolves by name: most are empty
// stand-ins that the test edition of the engine assembly only needs to exist;
// a few, such as the mouse events (SendMouseEvents), do the work a game's
// engine assembly does.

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
    // The mouse events of scripts, sent once a frame by the player loop: the
    // game object of the collider under the mouse, found by a ray from the
    // front-most camera whose rectangle holds the mouse, gets "OnMouseEnter"
    // when the mouse comes over it, "OnMouseOver" every frame the mouse stays,
    // "OnMouseExit" when it leaves; "OnMouseDown" when the left button goes
    // down over it, and "OnMouseUp" when that button comes up again, wherever
    // the mouse is then. Over no collider nothing is sent. A receiver that
    // throws is logged by the engine and the others still get theirs.
    public class SendMouseEvents
    {
        // Under the mouse last frame, and where the left button went down.
        static GameObject s_Over;
        static GameObject s_Pressed;

        // The immediate-mode GUI used this frame's mouse events; the objects
        // under the mouse still get theirs.
        static void SetMouseMoved() { }

        // skipRenderTextureCameras: cameras that render into textures are not
        // looked through (the player passes 1).
        static void DoSendMouseEvents(int skipRenderTextureCameras)
        {
            GameObject hit = ObjectUnderMouse(Input.mousePosition, skipRenderTextureCameras != 0);
            GameObject previous = Alive(s_Over) ? s_Over : null;
            s_Over = hit;
            if (previous != hit)
            {
                if (previous != null)
                    Send(previous, "OnMouseExit");
                if (hit != null)
                    Send(hit, "OnMouseEnter");
            }
            if (Alive(hit))
                Send(hit, "OnMouseOver");
            if (Input.GetMouseButtonDown(0) && Alive(hit))
            {
                s_Pressed = hit;
                Send(hit, "OnMouseDown");
            }
            if (Input.GetMouseButtonUp(0))
            {
                GameObject pressed = s_Pressed;
                s_Pressed = null;
                if (Alive(pressed))
                    Send(pressed, "OnMouseUp");
            }
        }

        static bool Alive(GameObject target)
        {
            return (object)target != null && Object.Exists(target.GetInstanceID());
        }

        static void Send(GameObject target, string message)
        {
            // Options 1: the object need not have a receiver.
            target.SendMessage(message, null, 1);
        }

        // The game object of the collider the mouse is over, or null: the
        // cameras from the front one (the largest depth, drawn last) back; a
        // camera that clears the screen hides those behind it.
        static GameObject ObjectUnderMouse(Vector3 mouse, bool skipRenderTextureCameras)
        {
            // The cameras go into an array kept from frame to frame, emptied
            // again after the walk: a new array each frame would be garbage
            // for the collector every frame.
            int count = Camera.allCamerasCount;
            if (s_Cameras == null || s_Cameras.Length < count)
                s_Cameras = new Camera[count];
            count = Camera.GetAllCameras(s_Cameras);
            if (count > 1)
                System.Array.Sort(s_Cameras, 0, count, s_FrontFirst);
            GameObject hit = ObjectUnderMouse(s_Cameras, count, mouse, skipRenderTextureCameras);
            System.Array.Clear(s_Cameras, 0, count);
            return hit;
        }

        static Camera[] s_Cameras;

        // The larger depth first.
        sealed class FrontFirst : System.Collections.Generic.IComparer<Camera>
        {
            public int Compare(Camera a, Camera b) { return b.depth.CompareTo(a.depth); }
        }
        static readonly FrontFirst s_FrontFirst = new FrontFirst();

        static GameObject ObjectUnderMouse(Camera[] cameras, int count, Vector3 mouse, bool skipRenderTextureCameras)
        {
            for (int i = 0; i < count; ++i)
            {
                Camera camera = cameras[i];
                if ((object)camera == null || camera.eventMask == 0)
                    continue;
                if (skipRenderTextureCameras && (object)camera.targetTexture != null)
                    continue;
                Rect rect = camera.pixelRect;
                if (mouse.x < rect.m_XMin || mouse.x >= rect.m_XMin + rect.m_Width || mouse.y < rect.m_YMin ||
                    mouse.y >= rect.m_YMin + rect.m_Height)
                    continue;
                Ray ray = camera.ScreenPointToRay(mouse);
                float distance = camera.farClipPlane - camera.nearClipPlane;
                int mask = camera.cullingMask;
                GameObject hit = camera.RaycastTry(ray, distance, mask);
                if ((object)hit == null)
                    hit = camera.RaycastTry2D(ray, distance, mask);
                if ((object)hit != null)
                    return hit;
                CameraClearFlags clear = camera.clearFlags;
                if (clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor)
                    return null;
            }
            return null;
        }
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

