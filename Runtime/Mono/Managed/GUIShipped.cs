namespace OrvelEngine
{
    public partial class GUI
    {
        // The native window code runs a window's function through this.
        internal static void CallWindowDelegate(WindowFunction func, int id, object skin, int forceRect, float width,
                                                float height, object style)
        {
            func(id);
        }
    }
}
