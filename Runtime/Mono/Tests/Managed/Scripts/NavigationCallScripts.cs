using OrvelEngine;

// Script loops over the navigation queries, for the binding benchmarks.
namespace NavigationCallScripts
{
    public static class Calls
    {
        /// count samples at points spread over a cells x cells maze, every area, up
        /// to 2 units away; the number that found the mesh.
        public static int SamplePositionMany(int count, int cells)
        {
            int found = 0;
            NavMeshHit hit;
            for (int i = 0; i < count; ++i)
            {
                Vector3 at = new Vector3(0.5f + (float)(i % (cells - 1)), 0.5f, 0.5f + (float)((i * 37) % (cells - 1)));
                if (NavMesh.SamplePosition(at, out hit, 2.0f, -1))
                    ++found;
            }
            return found;
        }
    }
}
