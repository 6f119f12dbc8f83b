using System;
using OrvelEngine;

// Managed callers of the procedural material and texture bindings; each
// reports what it saw.
namespace ProceduralCalls
{
    public static class Calls
    {
        static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string CacheSize(ProceduralMaterial material)
        {
            return Try(() =>
            {
                ProceduralCacheSize before = material.cacheSize;
                material.cacheSize = ProceduralCacheSize.Tiny;
                return (int)before + " " + (int)material.cacheSize;
            });
        }

        public static string LoadTimeGenerated(ProceduralMaterial material, bool value)
        {
            return Try(() =>
            {
                material.isLoadTimeGenerated = value;
                return material.isLoadTimeGenerated + " " + (int)material.loadingBehavior;
            });
        }

        public static string Readable(ProceduralMaterial material, bool value)
        {
            return Try(() =>
            {
                material.isReadable = value;
                return material.isReadable.ToString();
            });
        }

        public static string Pixels(ProceduralTexture texture, int x, int y, int width, int height)
        {
            return Try(() =>
            {
                Color32[] colors = texture.GetPixels32(x, y, width, height);
                string text = colors.Length.ToString();
                foreach (Color32 c in colors)
                    text += " " + c.r;
                return text;
            });
        }

        public static string Descriptions(ProceduralMaterial material)
        {
            return Try(() =>
            {
                ProceduralPropertyDescription[] descriptions = material.GetProceduralPropertyDescriptions();
                string text = descriptions.Length.ToString();
                foreach (ProceduralPropertyDescription d in descriptions)
                    text += " [" + d.name + " " + d.label + " " + d.group + " " + (int)d.type + " " + d.hasRange + " " +
                            d.minimum + " " + d.maximum + " " + d.step + " " + string.Join("/", d.enumOptions) + " " +
                            string.Join("/", d.componentLabels) + "]";
                return text;
            });
        }

        public static string Reads(ProceduralMaterial material, string name)
        {
            return Try(() =>
            {
                Vector4 v = material.GetProceduralVector(name);
                Color c = material.GetProceduralColor(name);
                return material.HasProceduralProperty(name) + " " + v.x + " " + v.y + " " + v.z + " " + v.w + " " + c.r +
                       " " + c.g + " " + c.b + " " + c.a + " " + material.GetProceduralFloat(name) + " " +
                       material.GetProceduralBoolean(name) + " " + material.GetProceduralEnum(name) + " " +
                       material.IsProceduralPropertyCached(name);
            });
        }

        public static string Writes(ProceduralMaterial material, string name)
        {
            return Try(() =>
            {
                Vector4 set = new Vector4();
                set.x = 0.5f;
                set.y = 0.25f;
                set.z = 0.125f;
                set.w = 1.0f;
                material.SetProceduralVector(name, set);
                Vector4 v = material.GetProceduralVector(name);
                Color red = new Color();
                red.r = 1.0f;
                red.a = 0.5f;
                material.SetProceduralColor(name, red);
                Color c = material.GetProceduralColor(name);
                string text = v.x + " " + v.y + " " + v.z + " " + v.w + " " + c.r + " " + c.g + " " + c.b + " " + c.a;
                material.SetProceduralEnum(name, 1);
                text += " " + material.GetProceduralEnum(name);
                material.SetProceduralBoolean(name, false);
                text += " " + material.GetProceduralBoolean(name);
                material.CacheProceduralProperty(name, false);
                return text + " " + material.IsProceduralPropertyCached(name);
            });
        }

        public static string Statics()
        {
            return Try(() => ProceduralMaterial.isSupported.ToString());
        }

        public static string Generated(ProceduralMaterial material)
        {
            return Try(() =>
            {
                Texture[] textures = material.GetGeneratedTextures();
                string text = textures.Length.ToString();
                foreach (Texture t in textures)
                    text += " " + (t == null ? "null" : t.name);
                return text;
            });
        }
    }
}
