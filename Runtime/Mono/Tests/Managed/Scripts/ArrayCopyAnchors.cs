using System.Runtime.CompilerServices;
using OrvelEngine;

// The floors of the benchmarks of calls that answer a new managed array
// (Cloth.vertices, TextAsset.bytes, TerrainData.GetHeights): internal calls
// that the benchmark programs register, each making the same managed array
// and copying the same bytes into it from a native buffer, with no object,
// argument test or conversion; and the script loops that call them as the
// measured loops call the engine.
namespace ArrayCopyAnchors
{
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3[] BareVector3Copy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern byte[] BareByteCopy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[,] BareFloatGridCopy(int xBase, int yBase, int width, int height);

        // As ClothCallScripts.Calls.ReadVerticesMany: the elements seen in all.
        public static int ReadBareVector3Many(int count)
        {
            int seen = 0;
            for (int i = 0; i < count; ++i)
                seen += BareVector3Copy().Length;
            return seen;
        }

        // As AssetCalls.Calls.BytesLength.
        public static int BareBytesLength() { return BareByteCopy().Length; }
    }
}
