namespace OrvelEngine
{
    // The screen-space elements a camera's GUI layer draws over its image.
    public partial class GUIElement : Behaviour { }

    // Screen-space text: the fields live on the native element and take effect at its next draw.
    public sealed partial class GUIText : GUIElement
    {
        public Vector2 pixelOffset
        {
            get { Vector2 p; Internal_GetPixelOffset(out p); return p; }
            set { INTERNAL_CALL_Internal_SetPixelOffset(this, ref value); }
        }

        public Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
    }
}
