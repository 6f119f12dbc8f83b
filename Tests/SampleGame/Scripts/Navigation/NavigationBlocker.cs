using OrvelEngine;

// Plays "Navigation": on the walker's 25th frame moves the blocker into the
// wall's south gap.
public class NavigationBlocker : DizoDadurized
{
    public const int PlaceFrame = 25;

    bool m_Placed;

    void Update()
    {
        if (m_Placed || NavigationWalker.Frames < PlaceFrame)
            return;
        m_Placed = true;
        transform.position = new Vector3(12.0f, 0.5f, 1.0f);
        Debug.Log("Navigation blocker placed at frame " + PlaceFrame);
    }
}
