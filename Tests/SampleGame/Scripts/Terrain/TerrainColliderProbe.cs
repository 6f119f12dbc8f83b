using OrvelEngine;

// Plays the collider part of "Terrain": on frame 2, while the world plays and
// the terrain collider of "Terrain" holds the hill's height field, casts a ray
// straight down from y 100 onto the hill's centre and onto a point of its
// slope and logs where each ray stops, the collider it hit and the texture
// coordinate of the hit (its place across the terrain), with the terrain's
// sampled height and the asset's interpolated height there; then flattens the
// 9 x 9 samples around the slope point to a quarter of the hill's height, and
// on the next frame casts and samples there again.
public class TerrainColliderProbe : DizoDadurized
{
    public const int ProbeFrame = 2;
    const float Size = 200.0f;
    const int Resolution = 129;
    int m_Frames;

    static string F(float v) { return SampleDriver.Invariant(v, "F4"); }

    static void Raycast(float x, float z)
    {
        RaycastHit hit;
        if (!Physics.Raycast(new Vector3(x, 100.0f, z), new Vector3(0.0f, -1.0f, 0.0f), out hit, 200.0f))
        {
            Debug.Log("Terrain: raycast " + F(x) + " " + F(z) + " missed");
            return;
        }
        Vector2 uv = hit.textureCoord;
        Debug.Log("Terrain: raycast " + F(x) + " " + F(z) + " height " + F(hit.point.y) + " collider " + hit.collider.name +
                  " uv " + F(uv.x) + " " + F(uv.y));
    }

    static void Sample(Terrain terrain, float x, float z)
    {
        Debug.Log("Terrain: sample " + F(x) + " " + F(z) + " height " + F(terrain.SampleHeight(new Vector3(x, 0.0f, z))));
    }

    void Update()
    {
        ++m_Frames;
        Terrain terrain = Terrain.activeTerrain;
        if (m_Frames == ProbeFrame)
        {
            if (terrain == null)
            {
                Debug.Log("Terrain: no active terrain");
                return;
            }
            TerrainData data = terrain.terrainData;
            float[] xs = { 100.0f, 60.0f }, zs = { 100.0f, 130.0f };
            for (int i = 0; i < 2; ++i)
            {
                Raycast(xs[i], zs[i]);
                Sample(terrain, xs[i], zs[i]);
                Debug.Log("Terrain: data " + F(xs[i]) + " " + F(zs[i]) + " height " +
                          F(data.GetInterpolatedHeight(xs[i] / Size, zs[i] / Size)));
            }
            // The samples around the slope point: 4 either side of its cell's corner.
            int cx = (int)(60.0f / Size * (Resolution - 1)), cz = (int)(130.0f / Size * (Resolution - 1));
            float[,] flat = new float[9, 9];
            for (int j = 0; j < 9; ++j)
                for (int k = 0; k < 9; ++k)
                    flat[j, k] = 0.25f;
            data.SetHeights(cx - 4, cz - 4, flat);
        }
        else if (m_Frames == ProbeFrame + 1 && terrain != null)
        {
            Raycast(60.0f, 130.0f);
            Sample(terrain, 60.0f, 130.0f);
        }
    }
}
