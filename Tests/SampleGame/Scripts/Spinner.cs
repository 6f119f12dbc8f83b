using OrvelEngine;

// Turns its transform about the vertical axis by a fixed angle per second.
public class Spinner : DizoDadurized
{
    public const float DegreesPerSecond = 45.0f;

    /// The last spinner that ran, for the driver's report.
    public static Spinner current;

    float m_Angle;

    void Awake() { current = this; }

    void Update()
    {
        m_Angle += DegreesPerSecond * Time.deltaTime;
        while (m_Angle >= 360.0f)
            m_Angle -= 360.0f;
        transform.localEulerAngles = new Vector3(0.0f, m_Angle, 0.0f);
    }

    /// The transform's turn about the vertical axis, in degrees.
    public float Angle { get { return transform.localEulerAngles.y; } }
}
