using System;

namespace OrvelEngine
{
    // The internal calls are generated from the native table.
    public sealed partial class JsonUtility
    {
        JsonUtility() { }

        public static string ToJson(object obj)
        {
            return ToJson(obj, false);
        }

        public static T FromJson<T>(string json)
        {
            return (T)FromJson(json, typeof(T));
        }
    }
}
