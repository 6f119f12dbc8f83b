using OrvelEngine;

// Plays "Terrain": keeps the terrain asset "Hill" as the scene loads (the field,
// which the scene stores and the script logs as it wakes, keeps it from the
// collection of unused assets that follows the load), then
// on frame 2 finds it among the loaded assets and reads its base map (the
// unnamed runtime texture of 64 texels the asset blends from its layers) on the
// green and the brown half, and ends the scene.
public class TerrainProbe : DizoDadurized
{
    public const int ReadFrame = 2;
    public const int EndFrame = 3;

    public TerrainData hill;
    int m_Frames;

    static string Bytes(Color c)
    {
        return (int)System.Math.Round(c.r * 255) + " " + (int)System.Math.Round(c.g * 255) + " " +
               (int)System.Math.Round(c.b * 255);
    }

    void Awake()
    {
        // The scene stores the asset in the field; the search below keeps it either way.
        Debug.Log("Terrain: stored field hill " + (hill != null ? hill.name : "none"));
        foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(TerrainData)))
        {
            if (found.name == "Hill")
                hill = (TerrainData)found;
        }
        // What the scene stored: the engine repairs a damaged asset (and says
        // so), but a repaired hill is not the one the scene shows.
        string damage = Damage(hill);
        if (damage != "")
            SampleDriver.FailScene("the terrain asset Hill is damaged: " + damage);
    }

    /// What differs from the hill the scene wrote, or "".
    static string Damage(TerrainData hill)
    {
        if (hill == null)
            return "it is missing";
        if (hill.heightmapResolution != 129 || !(hill.GetHeight(64, 64) > 0.0f))
            return "its heightmap was rebuilt flat";
        if (hill.detailResolution != 64)
            return "its detail layers were cleared";
        if (hill.baseMapResolution != 64)
            return "its base map resolution " + hill.baseMapResolution + " is not the stored 64";
        return "";
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames == ReadFrame)
        {
            int hills = 0;
            foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(TerrainData)))
            {
                if (found.name == "Hill")
                    ++hills;
            }
            Debug.Log("Terrain: asset Hill found " + hills);
            foreach (Object found in Object.FindObjectsOfTypeIncludingAssets(typeof(Texture2D)))
            {
                Texture2D texture = (Texture2D)found;
                if (texture.hideFlags != 61 || texture.width != 64 || texture.name != "")
                    continue;
                Debug.Log("Terrain: basemap " + texture.width + " left " + Bytes(texture.GetPixel(16, 32)) + " right " +
                          Bytes(texture.GetPixel(48, 32)));
            }
        }
        if (m_Frames == EndFrame)
            SampleDriver.EndScene();
    }
}
