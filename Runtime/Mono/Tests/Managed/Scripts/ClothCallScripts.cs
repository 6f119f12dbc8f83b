using OrvelEngine;

// Scripts of the cloth call benchmark: the particles of a cloth read again
// and again, as a script polling its cloth would.
namespace ClothCallScripts
{
    public static class Calls
    {
        // Reads cloth.vertices count times; the particles seen in all.
        public static int ReadVerticesMany(Cloth cloth, int count)
        {
            int seen = 0;
            for (int i = 0; i < count; ++i)
                seen += cloth.vertices.Length;
            return seen;
        }
    }
}
