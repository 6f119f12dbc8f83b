// Sprites, their renderer and the data user interface drawing reads, as
// scripts see them: the hand-written halves of the classes whose internal
// calls are generated.
namespace OrvelEngine
{
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1
    }

    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1
    }

    public enum SpritePackingRotation
    {
        None = 0,
        FlipHorizontal = 1,
        FlipVertical = 2,
        Rotate180 = 3,
        Any = 15
    }

    public sealed partial class Sprite : Object
    {
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude,
                                    SpriteMeshType meshType, Vector4 border)
        {
            return INTERNAL_CALL_Create(texture, ref rect, ref pivot, pixelsPerUnit, extrude, meshType, ref border);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude,
                                    SpriteMeshType meshType)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, new Vector4());
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType.Tight);
        }
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100f);
        }

        public Bounds bounds { get { Bounds value; INTERNAL_get_bounds(out value); return value; } }
        public Rect rect { get { Rect value; INTERNAL_get_rect(out value); return value; } }
        public Rect textureRect { get { Rect value; INTERNAL_get_textureRect(out value); return value; } }
        public Vector2 textureRectOffset { get { Vector2 value; Internal_GetTextureRectOffset(this, out value); return value; } }
        public Vector4 border { get { Vector4 value; INTERNAL_get_border(out value); return value; } }
        public Vector2 pivot { get { Vector2 value; Internal_GetPivot(this, out value); return value; } }
    }

    public sealed partial class SpriteRenderer : Renderer
    {
        public Sprite sprite { get { return GetSprite_INTERNAL(); } set { SetSprite_INTERNAL(value); } }
        public Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }
    }
}

namespace OrvelEngine.Sprites
{
    public sealed partial class DataUtility
    {
        public static Vector4 GetInnerUV(Sprite sprite) { Vector4 value; INTERNAL_CALL_GetInnerUV(sprite, out value); return value; }
        public static Vector4 GetOuterUV(Sprite sprite) { Vector4 value; INTERNAL_CALL_GetOuterUV(sprite, out value); return value; }
        public static Vector4 GetPadding(Sprite sprite) { Vector4 value; INTERNAL_CALL_GetPadding(sprite, out value); return value; }
        public static Vector2 GetMinSize(Sprite sprite) { Vector2 value; Internal_GetMinSize(sprite, out value); return value; }
    }
}
