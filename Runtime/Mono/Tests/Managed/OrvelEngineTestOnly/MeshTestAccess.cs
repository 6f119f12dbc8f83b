using System;

namespace OrvelEngine
{
    // The mesh's list and array helpers with a caller-chosen array, count or
    // dimension, as a faulty managed caller would pass them.
    public sealed partial class Mesh
    {
        public static void ResizeListForTests(object list, int size) { ResizeList(list, size); }
        public void GetUVsForTests(Array uvs, int channel, int dim) { GetUVsInternal(uvs, channel, dim); }
        public void SetUVsForTests(Array uvs, int channel, int dim, int count) { SetUVsInternal(uvs, channel, dim, count); }
    }
}
