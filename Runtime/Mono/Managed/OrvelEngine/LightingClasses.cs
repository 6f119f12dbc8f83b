using System;

// Reflection probes, graphics settings, LOD groups and culling groups as
// scripts use them; their internal calls come from the native tables.
namespace OrvelEngine
{
    public partial class Shader : Object { }
    public partial class Renderer : Component { }

    public sealed partial class ReflectionProbe : Behaviour
    {
        public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
        public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
        public Color backgroundColor { get { Color c; INTERNAL_get_backgroundColor(out c); return c; } set { INTERNAL_set_backgroundColor(ref value); } }
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
    }

    public struct LOD
    {
        public float screenRelativeTransitionHeight;
        public float fadeTransitionWidth;
        public Renderer[] renderers;

        public LOD(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.fadeTransitionWidth = 0;
            this.renderers = renderers;
        }
    }

    public partial class LODGroup : Component
    {
        public Vector3 localReferencePoint
        {
            get { Vector3 v; INTERNAL_get_localReferencePoint(out v); return v; }
            set { INTERNAL_set_localReferencePoint(ref value); }
        }
    }

    public struct BoundingSphere
    {
        public Vector3 position;
        public float radius;
        public BoundingSphere(Vector3 position, float radius) { this.position = position; this.radius = radius; }
    }

    public partial class CullingGroup : IDisposable
    {
        internal IntPtr m_Ptr;
        StateChanged m_OnStateChanged;

        public CullingGroup() { Init(); }
        ~CullingGroup()
        {
            if (m_Ptr != IntPtr.Zero)
                FinalizerFailure();
        }

        public void SetDistanceReferencePoint(Vector3 point) { INTERNAL_CALL_SetDistanceReferencePoint(this, ref point); }
        public IntPtr NativePointer { get { return m_Ptr; } }
    }
}

namespace OrvelEngine.Rendering
{
    public sealed partial class GraphicsSettings { }
}
