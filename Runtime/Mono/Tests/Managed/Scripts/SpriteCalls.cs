using System;
using OrvelEngine;
using OrvelEngine.Sprites;

// Calls of the sprite, sprite renderer and sprite data classes, for the tests
// of their bindings: each returns what a script would see.
namespace SpriteCalls
{
    public static class Calls
    {
        static string Raised(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static Rect RectOf(float x, float y, float width, float height)
        {
            Rect rect;
            rect.m_XMin = x; rect.m_YMin = y; rect.m_Width = width; rect.m_Height = height;
            return rect;
        }

        static string Text(Rect rect) { return rect.m_XMin + "," + rect.m_YMin + "," + rect.m_Width + "," + rect.m_Height; }

        public static Sprite Create(Texture2D texture, float x, float y, float width, float height)
        {
            Vector2 pivot;
            pivot.x = 0.5f; pivot.y = 0.5f;
            return Sprite.Create(texture, RectOf(x, y, width, height), pivot, 100f, 0, SpriteMeshType.FullRect);
        }

        public static string TryCreate(Texture2D texture, float x, float y, float width, float height)
        {
            return Raised(() => { Sprite sprite = Create(texture, x, y, width, height); return sprite == null ? "null" : "sprite " + Text(sprite.rect); });
        }

        public static string Packing(Sprite sprite)
        {
            return sprite.packed + " " + Raised(() => sprite.packingRotation.ToString()) + " " +
                   Raised(() => sprite.packingMode.ToString()) + " " + Raised(() => Text(sprite.textureRect)) + " " +
                   Raised(() => { Vector2 offset = sprite.textureRectOffset; return offset.x + "," + offset.y; });
        }

        public static string Geometry(Sprite sprite)
        {
            return sprite.vertices.Length + " " + sprite.triangles.Length + " " + sprite.uv.Length;
        }

        public static string Override(Sprite sprite)
        {
            Vector2[] points = new Vector2[3];
            points[1].x = 4; points[2].y = 4;
            sprite.OverrideGeometry(points, new ushort[] { 0, 1, 2 });
            return Geometry(sprite);
        }

        public static string MinSize(Sprite sprite)
        {
            Vector2 size = DataUtility.GetMinSize(sprite);
            return size.x + "," + size.y;
        }

        public static string Renderer(SpriteRenderer renderer, Sprite sprite, byte flip)
        {
            renderer.sprite = sprite;
            Color colour;
            colour.r = 0.25f; colour.g = 0.5f; colour.b = 0.75f; colour.a = 1;
            renderer.color = colour;
            SetFlipX(renderer, flip);
            Color back = renderer.color;
            return (renderer.sprite == sprite) + " " + back.r + "," + back.g + "," + back.b + "," + back.a + " " + renderer.flipX;
        }

        // A byte other than 0 or 1 as the flag, as native code could hand it over.
        static void SetFlipX(SpriteRenderer renderer, byte flip)
        {
            bool value = false;
            unsafe { *(byte*)&value = flip; }
            renderer.flipX = value;
        }
    }
}

// Calls of the compute classes that need no device: the null and released forms.
namespace ComputeCalls
{
    public static class Calls
    {
        static string Raised(Action call)
        {
            try
            {
                call();
                return "nothing raised";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string Refusals(ComputeShader shader)
        {
            ComputeBuffer released = (ComputeBuffer)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(ComputeBuffer));
            ComputeShader none = null;
            return Raised(() => none.SetFloat("_Speed", 1)) + " | " +
                   Raised(() => shader.SetBuffer(0, "_Data", null)) + " | " +
                   Raised(() => shader.SetBuffer(0, "_Data", released)) + " | " +
                   Raised(() => shader.SetTexture(0, "_Tex", null)) + " | " +
                   Raised(() => { int count = released.count; }) + " | " +
                   Raised(() => ComputeBuffer.CopyCount(null, released, 0)) + " | " +
                   Raised(() => released.Release());
        }
    }
}
