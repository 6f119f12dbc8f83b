// The terrain asset, the terrain component and the terrain collider as scripts
// find them; the externs come from the terrain tables
// (Runtime/Terrain/TerrainDataBindings.inc, Runtime/Terrain/TerrainsBindings.inc)
// and the terrain collider's.
namespace OrvelEngine
{
    public sealed partial class TerrainData : Object
    {
        public Vector3 heightmapScale { get { Vector3 value; INTERNAL_get_heightmapScale(out value); return value; } }

        public Vector3 GetInterpolatedNormal(float x, float y)
        {
            Vector3 value;
            INTERNAL_CALL_GetInterpolatedNormal(this, x, y, out value);
            return value;
        }

        public Color wavingGrassTint
        {
            get { Color value; INTERNAL_get_wavingGrassTint(out value); return value; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }

        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }

        /// Heights [y, x] of normalised values (0 to 1), the first at (xBase, yBase).
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new System.NullReferenceException();
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
    }

    public sealed partial class Terrain : Behaviour
    {
        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_SampleHeight(this, ref worldPosition); }

        public Vector3 GetPosition()
        {
            Vector3 value;
            INTERNAL_CALL_GetPosition(this, out value);
            return value;
        }
    }

    public sealed partial class TerrainCollider : Collider { }
}
