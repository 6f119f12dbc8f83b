namespace OrvelEngine
{
    // 3D text: the fields live on the native component.
    public sealed partial class TextMesh : Component
    {
        public Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
    }
}
