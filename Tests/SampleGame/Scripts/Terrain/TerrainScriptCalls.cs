using OrvelEngine;

// Plays the script-call part of "Terrain": on the collider probe's frame reads
// the hill's splat layers and their weights on the green (west) and the brown
// (east) half, asks for weights outside the alphamap, counts the trees and
// their prototypes, casts a ray straight down onto the first tree (its
// collider stops the ray above the ground) and edits that tree through the
// asset: a new colour is taken, a move refused; and makes an asset of its own.
public class TerrainScriptCalls : DizoDadurized
{
    int m_Frames;

    static string F(float v) { return SampleDriver.Invariant(v, "F4"); }

    static string Weights(TerrainData data, int x, int y)
    {
        float[,,] w = data.GetAlphamaps(x, y, 1, 1);
        string text = "";
        for (int layer = 0; layer < w.GetLength(2); ++layer)
            text += (layer > 0 ? " " : "") + F(w[0, 0, layer]);
        return text;
    }

    static void Trees(Terrain terrain, TerrainData data)
    {
        TreeInstance[] trees = data.treeInstances;
        Debug.Log("Terrain: trees " + data.treeInstanceCount + " listed " + trees.Length + " prototypes " +
                  data.treePrototypes.Length);
        if (trees.Length == 0)
        {
            Debug.Log("Terrain: tree raycast no trees");
            return;
        }
        Vector3 origin = terrain.GetPosition(), size = data.size;
        TreeInstance first = data.GetTreeInstance(0);
        float x = origin.x + first.position.x * size.x, z = origin.z + first.position.z * size.z;
        float ground = terrain.SampleHeight(new Vector3(x, 0.0f, z));
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(x, 100.0f, z), new Vector3(0.0f, -1.0f, 0.0f), out hit, 200.0f))
            Debug.Log("Terrain: tree raycast height " + F(hit.point.y) + " ground " + F(ground));
        else
            Debug.Log("Terrain: tree raycast missed ground " + F(ground));

        TreeInstance recoloured = first;
        recoloured.color = new Color32 { r = 200, g = 180, b = 160, a = 255 };
        data.SetTreeInstance(0, recoloured);
        TreeInstance moved = recoloured;
        moved.position.x += 0.001f;
        string refused = "none";
        try
        {
            data.SetTreeInstance(0, moved);
        }
        catch (System.ArgumentException e)
        {
            refused = e.Message;
        }
        Debug.Log("Terrain: tree edit colour " + data.GetTreeInstance(0).color.r + " move refused " + refused);
    }

    void Update()
    {
        ++m_Frames;
        if (m_Frames != TerrainColliderProbe.ProbeFrame)
            return;
        Terrain terrain = Terrain.activeTerrain;
        if (terrain == null)
            return;
        TerrainData data = terrain.terrainData;
        SplatPrototype[] layers = data.splatPrototypes;
        int side = data.alphamapResolution;
        Debug.Log("Terrain: alphamaps layers " + data.alphamapLayers + " prototypes " + layers.Length + " textures " +
                  data.alphamapTextureCount + " size " + data.alphamapWidth + " " + data.alphamapHeight + " tile " +
                  F(layers.Length > 0 ? layers[0].tileSize.x : 0.0f));
        Debug.Log("Terrain: weights west " + Weights(data, side / 4, side / 2) + " east " + Weights(data, 3 * side / 4, side / 2));
        string outside = "none";
        try
        {
            data.GetAlphamaps(side - 1, 0, 2, 1);
        }
        catch (System.ArgumentException e)
        {
            outside = e.Message;
        }
        Debug.Log("Terrain: weights outside refused " + outside);
        Trees(terrain, data);

        TerrainData made = new TerrainData();
        Debug.Log("Terrain: new asset heightmap " + made.heightmapWidth + " " + made.heightmapHeight);
        Object.Destroy(made);
    }
}
