// The game's named resources and text assets as scripts see them: the
// hand-written halves of the classes whose internal calls are generated.
namespace OrvelEngine
{
    public sealed partial class Resources
    {
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }
        public static T Load<T>(string path) where T : Object
        {
            return (T)Load(path, typeof(T));
        }
        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }
        public static T[] LoadAll<T>(string path) where T : Object
        {
            Object[] found = LoadAll(path, typeof(T));
            T[] typed = new T[found.Length];
            for (int i = 0; i < found.Length; ++i)
                typed[i] = (T)found[i];
            return typed;
        }
        public static ResourceRequest LoadAsync(string path)
        {
            return LoadAsync(path, typeof(Object));
        }
        public static ResourceRequest LoadAsync<T>(string path) where T : Object
        {
            return LoadAsync(path, typeof(T));
        }
        public static T GetBuiltinResource<T>(string path) where T : Object
        {
            return (T)GetBuiltinResource(typeof(T), path);
        }
    }

    public partial class TextAsset : Object
    {
        public override string ToString() { return text; }
    }

    public sealed partial class RuntimeUndo
    {
    }
}
