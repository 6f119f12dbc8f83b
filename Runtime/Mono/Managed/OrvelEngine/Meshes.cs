using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

// Meshes and the components that hold or combine them, as scripts see them;
// the internal calls are declared from the native tables.
namespace OrvelEngine
{
    public sealed partial class Mesh : Object
    {
        public Mesh() { Internal_Create(this); }

        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } set { INTERNAL_set_bounds(ref value); } }

        public void SetVertices(List<Vector3> vertices) { SetVerticesInternal(vertices); }
        public void SetTriangles(List<int> triangles, int submesh) { SetTrianglesInternal(triangles, submesh); }
        public void SetUVs(int channel, List<Vector2> uvs) { SetUVsInternal(ExtractListData(uvs), channel, 2, uvs != null ? uvs.Count : 0); }
        public void SetUVs(int channel, List<Vector4> uvs) { SetUVsInternal(ExtractListData(uvs), channel, 4, uvs != null ? uvs.Count : 0); }
        public void GetUVs(int channel, List<Vector2> uvs)
        {
            uvs.Clear();
            if (!CheckCanAccessUVChannel(channel))
                return;
            if (uvs.Capacity < vertexCount)
                uvs.Capacity = vertexCount;
            ResizeList(uvs, vertexCount);
            GetUVsInternal(ExtractListData(uvs), channel, 2);
        }
    }

    public struct BoneWeight
    {
        public float weight0, weight1, weight2, weight3;
        public int boneIndex0, boneIndex1, boneIndex2, boneIndex3;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct CombineInstance
    {
        int m_MeshInstanceID;
        int m_SubMeshIndex;
        Matrix4x4 m_Transform;

        public Mesh mesh { get { return InternalGetMesh(m_MeshInstanceID); } set { m_MeshInstanceID = value != null ? value.GetInstanceID() : 0; } }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }

    // The records the static batching passes read.
    [StructLayout(LayoutKind.Sequential)]
    internal struct MeshInstance
    {
        public int meshInstanceID;
        public int rendererInstanceID;
        public int additionalVertexStreamsMeshInstanceID;
        public Matrix4x4 transform;
        public Vector4 lightmapScaleOffset;
        public Vector4 realtimeLightmapScaleOffset;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct SubMeshInstance
    {
        public int meshInstanceID;
        public int vertexOffset;
        public int gameObjectInstanceID;
        public int subMeshIndex;
        public Matrix4x4 transform;
    }

    public sealed partial class StaticBatchingUtility
    {
    }

    public sealed partial class MeshFilter : Component
    {
    }

    public partial class Renderer : Component
    {
    }

    public partial class MeshRenderer : Renderer
    {
    }

    public partial class SkinnedMeshRenderer : Renderer
    {
        public Bounds localBounds { get { Bounds b; INTERNAL_get_localBounds(out b); return b; } set { INTERNAL_set_localBounds(ref value); } }
    }
}
