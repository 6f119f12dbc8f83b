// Sorting layers, spherical-harmonics operations and HTML colours as scripts
// see them: the hand-written halves of the types whose internal calls are generated.
namespace OrvelEngine
{
    // A sorting layer by its unique ID.
    public partial struct SortingLayer
    {
        int m_Id;

        public int id { get { return m_Id; } }
        public string name { get { return IDToName(m_Id); } }
        public int value { get { return GetLayerValueFromID(m_Id); } }

        public static SortingLayer[] layers
        {
            get
            {
                int[] ids = GetSortingLayerIDsInternal();
                SortingLayer[] all = new SortingLayer[ids.Length];
                for (int i = 0; i < ids.Length; ++i)
                    all[i].m_Id = ids[i];
                return all;
            }
        }
    }

    public sealed partial class ColorUtility
    {
        public static bool TryParseHtmlString(string htmlString, out Color color)
        {
            Color32 parsed;
            bool result = DoTryParseHtmlColor(htmlString, out parsed);
            color.r = parsed.r / 255f;
            color.g = parsed.g / 255f;
            color.b = parsed.b / 255f;
            color.a = parsed.a / 255f;
            return result;
        }
        public static bool TryParseHtmlString(string htmlString, out Color32 color)
        {
            return DoTryParseHtmlColor(htmlString, out color);
        }
    }
}

namespace OrvelEngine.Rendering
{
    public partial struct SphericalHarmonicsL2
    {
        public void Clear() { INTERNAL_CALL_ClearInternal(ref this); }
        public void AddAmbientLight(Color color) { INTERNAL_CALL_AddAmbientLightInternal(ref color, ref this); }
        public void AddDirectionalLight(Vector3 direction, Color color, float intensity)
        {
            Color scaled;
            scaled.r = color.r * intensity;
            scaled.g = color.g * intensity;
            scaled.b = color.b * intensity;
            scaled.a = color.a;
            INTERNAL_CALL_AddDirectionalLightInternal(ref direction, ref scaled, ref this);
        }
    }
}
