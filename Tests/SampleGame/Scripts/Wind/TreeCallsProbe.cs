using OrvelEngine;

// Plays the tree calls of "Wind": on its first frame finds the Tree component
// of the cube "Sapling" and logs whether it has tree data (never in the
// player, even after a script sets some) and whether its SpeedTree wind asset
// "SaplingWind" is there to load.
public class TreeCallsProbe : DizoDadurized
{
    bool m_Done;

    void Update()
    {
        if (m_Done)
            return;
        m_Done = true;
        GameObject sapling = GameObject.Find("Sapling");
        Tree tree = sapling != null ? (Tree)sapling.GetComponent(typeof(Tree)) : null;
        if (tree == null)
        {
            Debug.Log("Wind: tree calls no tree");
            return;
        }
        bool before = tree.data == null;
        tree.data = sapling;
        Debug.Log("Wind: tree calls data none " + before + " " + (tree.data == null) + " speed tree wind " +
                  tree.hasSpeedTreeWind);
    }
}
