using System;
using OrvelEngine;
using Random = OrvelEngine.Random;
using Object = OrvelEngine.Object;

// Managed callers of the logging, time, random and preference services.
namespace ServiceCalls
{
    public static class Calls
    {
        static string I(float v) { return ((int)Math.Round(v * 10000)).ToString(); }

        public static void Log(int type, string message) { Debug.LogAs(type, message); }
        public static void LogWithContext(string message, Object context) { Debug.Log(message, context); }
        public static void LogException(Object context)
        {
            try { throw new InvalidOperationException("logged from a script"); }
            catch (Exception e) { Debug.LogException(e, context); }
        }
        public static string Quiet()
        {
            Debug.DrawLine(new Vector3(), new Vector3(1, 1, 1));
            Debug.Break();
            Debug.DebugBreak();
            Debug.ClearDeveloperConsole();
            Debug.developerConsoleVisible = true;
            return Debug.developerConsoleVisible + " " + Debug.isDebugBuild;
        }

        // Times as ten-thousandths.
        public static string Times()
        {
            return I(Time.time) + " " + I(Time.deltaTime) + " " + I(Time.fixedDeltaTime) + " " + I(Time.maximumDeltaTime) +
                   " " + I(Time.timeScale) + " " + Time.frameCount + " " + Time.captureFramerate;
        }
        public static float DeltaTime() { return Time.deltaTime; }
        public static void SetFixed(float value) { Time.fixedDeltaTime = value; }
        public static void SetMaximum(float value) { Time.maximumDeltaTime = value; }
        public static void SetScale(float value) { Time.timeScale = value; }
        public static void SetCapture(int value) { Time.captureFramerate = value; }

        public static int Seed() { return Random.seed; }
        public static void SetSeed(int seed) { Random.seed = seed; }
        public static float Value() { return Random.value; }
        public static int RangeInt(int min, int max) { return Random.Range(min, max); }
        public static float RangeFloat(float min, float max) { return Random.Range(min, max); }
        public static string Shapes()
        {
            Vector3 on = Random.onUnitSphere;
            Vector3 inside = Random.insideUnitSphere;
            Vector2 circle = Random.insideUnitCircle;
            Quaternion r = Random.rotation;
            Quaternion u = Random.rotationUniform;
            return I(on.x * on.x + on.y * on.y + on.z * on.z) + " " +
                   (inside.x * inside.x + inside.y * inside.y + inside.z * inside.z <= 1.0001f) + " " +
                   (circle.x * circle.x + circle.y * circle.y <= 1.0001f) + " " +
                   I(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w) + " " + (r.w >= 0) + " " +
                   I(u.x * u.x + u.y * u.y + u.z * u.z + u.w * u.w) + " " + (u.w >= 0);
        }

        public static string Preferences()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("count", 3);
            PlayerPrefs.SetFloat("volume", 0.5f);
            PlayerPrefs.SetString("name", "orvel");
            PlayerPrefs.SetString("at@sign", "shared");
            string text = PlayerPrefs.GetInt("count", -1) + " " + I(PlayerPrefs.GetFloat("volume", -1)) + " " +
                          PlayerPrefs.GetString("name", "none") + " " + PlayerPrefs.GetInt("name", -1) + " " +
                          I(PlayerPrefs.GetFloat("count", -1)) + " " + PlayerPrefs.GetString("at_sign", "none") + " " +
                          PlayerPrefs.HasKey("count");
            PlayerPrefs.DeleteKey("count");
            text += " " + PlayerPrefs.HasKey("count");
            PlayerPrefs.DeleteAll();
            return text + " " + PlayerPrefs.HasKey("name");
        }

        // An asynchronous operation's properties, read and set.
        public static string Operation(AsyncOperation operation)
        {
            return operation.isDone + " " + I(operation.progress) + " " + operation.priority + " " +
                   operation.allowSceneActivation;
        }
        public static void SetPriority(AsyncOperation operation, int priority) { operation.priority = priority; }
        public static void SetActivation(AsyncOperation operation, bool allow) { operation.allowSceneActivation = allow; }
        public static string WithoutOperation()
        {
            try { return new AsyncOperation().isDone.ToString(); }
            catch (NullReferenceException e) { return e.Message; }
        }
    }
}
