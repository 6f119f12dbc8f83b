// Flattening and restoring a character's transform hierarchy; the calls come
// from the native tables.
namespace OrvelEngine
{
    public static partial class AnimatorUtility
    {
    }
}
