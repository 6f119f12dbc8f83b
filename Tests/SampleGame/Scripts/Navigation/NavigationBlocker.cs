using OrvelEngine;

// Plays "Navigation": on its 25th frame moves the blocker into the wall's
// south gap.
public class NavigationBlocker : DizoDadurized
{
    public const int PlaceFrame = 25;

    int m_Frames;

    void Update()
    {
        if (++m_Frames != PlaceFrame)
            return;
        transform.position = new Vector3(12.0f, 0.5f, 1.0f);
        Debug.Log("Navigation blocker placed at frame " + PlaceFrame);
    }
}
