using OrvelEngine;

// One bob of a 2D pendulum released to the right of its pivot, which lies at
// (-1, 1.732) from where the bob starts. Over its first 100 fixed updates it
// records the least and greatest distance from the pivot and the first update
// at which the bob is left of the pivot, then logs them in whole millimetres.
public class PendulumProbe : DizoDadurized
{
    public const int Updates = 100;

    int m_Calls;
    bool m_Started;
    float m_PivotX;
    float m_PivotY;
    float m_Least = float.MaxValue;
    float m_Greatest;
    int m_CrossedAt;

    void FixedUpdate()
    {
        if (m_Calls >= Updates)
            return;
        ++m_Calls;
        Vector3 position = transform.position;
        if (!m_Started)
        {
            m_Started = true;
            m_PivotX = position.x - 1.0f;
            m_PivotY = position.y + 1.732f;
        }
        float dx = position.x - m_PivotX;
        float dy = position.y - m_PivotY;
        float distance = (float)System.Math.Sqrt(dx * dx + dy * dy);
        if (distance < m_Least)
            m_Least = distance;
        if (distance > m_Greatest)
            m_Greatest = distance;
        if (m_CrossedAt == 0 && dx < 0.0f)
            m_CrossedAt = m_Calls;
        if (m_Calls == Updates)
            Debug.Log("Physics2D: Pendulum " + gameObject.name + " radius " + Millimetres(m_Least) + ".." +
                      Millimetres(m_Greatest) + " mm, crosses at step " + m_CrossedAt);
    }

    static int Millimetres(float metres)
    {
        return (int)System.Math.Round(metres * 1000.0);
    }
}
