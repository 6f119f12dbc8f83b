using System;
using System.Reflection;
using OrvelEngine;
using OrvelEngine.Rendering;

// Calls of the resource, text asset, sorting layer, spherical-harmonics,
// colour and hash classes, for the tests of their bindings: each returns
// what a script would see.
namespace AssetCalls
{
    public static class Calls
    {
        static Type TypeNamed(string name)
        {
            switch (name)
            {
                case "GameObject": return typeof(GameObject);
                case "MeshRenderer": return typeof(MeshRenderer);
                case "TextAsset": return typeof(TextAsset);
                case "Texture2D": return typeof(Texture2D);
                case "Object": return typeof(OrvelEngine.Object);
                default: return null;
            }
        }

        static string Describe(OrvelEngine.Object found)
        {
            return found == null ? "null" : found.GetType().Name + ":" + found.name;
        }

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

        public static string Load(string path, string type)
        {
            return Describe(Resources.Load(path, TypeNamed(type)));
        }

        // The object itself, for the tests that compare it with the engine's wrapper.
        public static OrvelEngine.Object LoadObject(string path, string type)
        {
            return Resources.Load(path, TypeNamed(type));
        }

        public static string LoadAll(string path, string type)
        {
            OrvelEngine.Object[] found = Resources.LoadAll(path, TypeNamed(type));
            string text = found.GetType().GetElementType().Name + "[" + found.Length + "]";
            foreach (OrvelEngine.Object entry in found)
                text += " " + Describe(entry);
            return text;
        }

        public static string LoadAllNullPath() { return Raised(() => Resources.LoadAll(null, typeof(GameObject))); }
        public static string LoadAllNullPathAndType() { return Raised(() => Resources.LoadAll(null, null)); }
        public static string LoadNullType() { return Raised(() => Resources.Load("sample/greeting", null)); }
        public static string BuiltinEmptyPath() { return Raised(() => Resources.GetBuiltinResource(typeof(Mesh), "")); }
        public static string BuiltinNullType() { return Raised(() => Resources.GetBuiltinResource(null, "Cube.fbx")); }

        // The request's path and type fields, and its asset (or, without a type, whether it is done).
        public static string LoadAsync(string path, string type)
        {
            ResourceRequest request = Resources.LoadAsync(path, TypeNamed(type));
            FieldInfo pathField = typeof(ResourceRequest).GetField("m_Path", BindingFlags.Instance | BindingFlags.NonPublic);
            FieldInfo typeField = typeof(ResourceRequest).GetField("m_Type", BindingFlags.Instance | BindingFlags.NonPublic);
            Type requested = (Type)typeField.GetValue(request);
            return (string)pathField.GetValue(request) + " " + (requested == null ? "null" : requested.Name) + " " +
                   (requested == null ? "done " + request.isDone : Describe(request.asset));
        }

        public static string UnloadNull() { return Raised(() => Resources.UnloadAsset(null)); }

        // For the benchmarks: every path loaded once as a text asset; how many were found.
        public static int LoadEach(string[] paths)
        {
            int found = 0;
            foreach (string path in paths)
                found += Resources.Load(path, typeof(TextAsset)) != null ? 1 : 0;
            return found;
        }

        public static int BytesLength(TextAsset asset) { return asset.bytes.Length; }

        public static string Text(TextAsset asset)
        {
            return asset.text + " " + asset.bytes.Length;
        }

        // Every byte in hexadecimal, separated by spaces.
        public static string BytesHex(TextAsset asset)
        {
            return BitConverter.ToString(asset.bytes).Replace('-', ' ');
        }

        public static string TextOfNull()
        {
            TextAsset none = null;
            return Raised(() => { string text = none.text; });
        }

        public static string Undo()
        {
            RuntimeUndo.SetTransformParent(null, null, "parent");
            RuntimeUndo.RecordObject(null, "object");
            RuntimeUndo.RecordObjects(null, "objects");
            return "done";
        }

        public static string SortingLayers()
        {
            SortingLayer[] layers = SortingLayer.layers;
            string text = layers.Length.ToString();
            foreach (SortingLayer layer in layers)
                text += " " + layer.id + ":" + layer.name + ":" + layer.value;
            return text + " valid " + SortingLayer.IsValid(12345) + " named " + SortingLayer.NameToID("Front") + ":" +
                   SortingLayer.GetLayerValueFromName("Front") + " " + SortingLayer.IDToName(999);
        }

        // The coefficients after the three operations, as text.
        public static string Harmonics(float r, float g, float b, float x, float y, float z)
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh.shr3 = 7;
            sh.Clear();
            Color ambient;
            ambient.r = r; ambient.g = g; ambient.b = b; ambient.a = 1;
            sh.AddAmbientLight(ambient);
            Vector3 direction = new Vector3(x, y, z);
            sh.AddDirectionalLight(direction, ambient, 1);
            float[] all = {
                sh.shr0, sh.shr1, sh.shr2, sh.shr3, sh.shr4, sh.shr5, sh.shr6, sh.shr7, sh.shr8,
                sh.shg0, sh.shg1, sh.shg2, sh.shg3, sh.shg4, sh.shg5, sh.shg6, sh.shg7, sh.shg8,
                sh.shb0, sh.shb1, sh.shb2, sh.shb3, sh.shb4, sh.shb5, sh.shb6, sh.shb7, sh.shb8 };
            string text = "";
            foreach (float value in all)
                text += (text.Length == 0 ? "" : " ") + value.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
            return text;
        }

        public static string ParseColor(string html)
        {
            Color32 color;
            color.r = 1; color.g = 2; color.b = 3; color.a = 4;
            bool parsed = ColorUtility.TryParseHtmlString(html, out color);
            return parsed + " " + color.r + " " + color.g + " " + color.b + " " + color.a;
        }

        public static string HashRoundTrip(string text)
        {
            return Hash128.Parse(text).ToString();
        }

        public static string WriteToLog(string text)
        {
            OrvelLogWriter.WriteStringToOrvelLog(text);
            return "written";
        }

        public static string EventQueue() { return OrvelEventQueueSystem.GetGlobalEventQueue().ToString(); }

        public static string NegativePriorityOfNull()
        {
            FieldInfo pointer = typeof(AsyncOperation).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic);
            AsyncOperation operation = (AsyncOperation)Activator.CreateInstance(typeof(AsyncOperation), true);
            pointer.SetValue(operation, IntPtr.Zero);
            return Raised(() => operation.priority = -5);
        }
    }
}

// The download accessors beside the bytes, and the blocking fetch.
namespace DownloadAccessors
{
    public static class Calls
    {
        // GetURL is the engine's own: reached as its other callers in the engine assembly would.
        public static string Fetch(string url)
        {
            System.Reflection.MethodInfo fetch = typeof(WWW).GetMethod(
                "GetURL", System.Reflection.BindingFlags.Static | System.Reflection.BindingFlags.NonPublic);
            return ((string)fetch.Invoke(null, new object[] { url })).Length.ToString();
        }

        // Waits (on the calling thread) for the download, then reads what it says of itself.
        public static string Accessors(string url)
        {
            WWW download = new WWW(url);
            DateTime giveUp = DateTime.UtcNow.AddSeconds(30);
            while (!download.isDone && DateTime.UtcNow < giveUp)
                System.Threading.Thread.Sleep(2);
            download.threadPriority = ThreadPriority.High;
            string text = (download.url == url) + " " + download.bytesDownloaded + " " + download.uploadProgress + " " +
                          WWW.enforceWebSecurityRestrictions + " " + download.threadPriority + " " +
                          (download.responseHeadersString.Length > 0);
            download.Dispose();
            return text;
        }
    }
}
