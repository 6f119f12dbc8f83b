using OrvelEngine;

// Plays the tree part of "Terrain": on frame 2 finds the tree prefab "Hill
// Tree" among the loaded assets (the terrain asset's tree prototype keeps it
// loaded) and logs where each of the hill's four trees stands: its place across
// the hill and the terrain's height there, from which the scene's check finds
// each tree in the picture.
public class TerrainTreeProbe : DizoDadurized
{
    public const int ProbeFrame = 2;
    const float Size = 200.0f;
    // The trees' normalised places, as the scene's generator plants them.
    static readonly float[] Xs = { 0.45f, 0.4f, 0.2f, 0.8f };
    static readonly float[] Zs = { 0.09f, 0.1f, 0.45f, 0.45f };
    int m_Frames;

    static string F(float v) { return SampleDriver.Invariant(v, "F4"); }

    void Update()
    {
        ++m_Frames;
        if (m_Frames != ProbeFrame)
            return;
        int prefabs = 0;
        foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(GameObject)))
        {
            if (found.name == "Hill Tree")
                ++prefabs;
        }
        Debug.Log("Terrain: tree prefab Hill Tree found " + prefabs);
        Terrain terrain = Terrain.activeTerrain;
        if (terrain == null)
        {
            Debug.Log("Terrain: tree without an active terrain");
            return;
        }
        Vector3 origin = terrain.GetPosition();
        for (int i = 0; i < Xs.Length; ++i)
        {
            float x = origin.x + Xs[i] * Size, z = origin.z + Zs[i] * Size;
            Debug.Log("Terrain: tree " + F(x) + " " + F(z) + " height " + F(terrain.SampleHeight(new Vector3(x, 0.0f, z))));
        }
    }
}
