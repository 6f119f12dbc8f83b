using System;
using OrvelEngine;

// Managed callers of the input bindings; each reports what it saw.
namespace InputCalls
{
    public static class Calls
    {
        // Floats as hundredths: the test runtime formats integers only.
        static string F(double v) { return ((int)Math.Round(v * 100)).ToString(); }

        public static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        public static string Key(int code) { return Try(() => Input.GetKey(code).ToString()); }
        public static string KeyDown(int code) { return Try(() => Input.GetKeyDown(code).ToString()); }
        public static string KeyUp(int code) { return Try(() => Input.GetKeyUp(code).ToString()); }
        public static string KeyNamed(string name) { return Try(() => Input.GetKey(name).ToString()); }
        public static string KeyDownNamed(string name) { return Try(() => Input.GetKeyDown(name).ToString()); }
        public static string Mouse(int button) { return Try(() => Input.GetMouseButton(button).ToString()); }
        public static string MouseDown(int button) { return Try(() => Input.GetMouseButtonDown(button).ToString()); }
        public static string TouchAt(int index) { return Try(() => Input.GetTouch(index).fingerId.ToString()); }
        public static string AccelerationAt(int index) { return Try(() => F(Input.GetAccelerationEvent(index).deltaTime)); }
        public static bool GetKeyByCode(int code) { return Input.GetKey(code); }
        public static bool GetKeyByName(string name) { return Input.GetKey(name); }

        public static string State()
        {
            Vector3 mouse = Input.mousePosition;
            Vector2 scroll = Input.mouseScrollDelta;
            return F(mouse.x) + "," + F(mouse.y) + "," + F(mouse.z) + " " + F(scroll.x) + "," + F(scroll.y) + " " + Input.anyKey + " " +
                   Input.anyKeyDown + " " + Input.inputString + " " + Input.compositionString + " " + Input.imeCompositionMode +
                   " " + Input.imeIsSelected + " " + Input.eatKeyPressOnTextFieldFocus + " " + Input.simulateMouseWithTouches;
        }

        public static string Write()
        {
            Input.imeCompositionMode = 2;
            Input.eatKeyPressOnTextFieldFocus = false;
            Input.simulateMouseWithTouches = true;
            Input.compositionCursorPos = new Vector2 { x = 4, y = 5 };
            Vector2 back = Input.compositionCursorPos;
            return F(back.x) + "," + F(back.y);
        }

        public static string Axes(string name) { return F(Input.GetAxis(name)) + " " + F(Input.GetAxisRaw(name)) + " " + Input.GetButton(name); }
        public static void Reset() { Input.ResetInputAxes(); }

        public static string Desktop()
        {
            Vector3 a = Input.acceleration;
            Quaternion q = Input.gyro.attitude;
            Vector3 raw = Input.compass.rawVector;
            return Input.GetJoystickNames().Length + " " + Input.touchCount + " " + Input.mousePresent + " " + Input.touchPressureSupported +
                   " " + Input.stylusTouchSupported + " " + Input.multiTouchEnabled + " " + F(a.x) + "," + F(a.y) + "," + F(a.z) + " " +
                   F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w) + " " + Input.accelerationEventCount + " " + F(Input.compass.timestamp) +
                   " " + F(raw.x) + " " + Input.compass.enabled + " " + Input.location.isEnabledByUser + " " + Input.location.status;
        }

        public static string LastLocation()
        {
            LocationInfo info = Input.location.lastData;
            Input.location.Start(5, 10);
            Input.location.Stop();
            return F(info.timestamp) + " " + F(info.latitude) + " " + F(info.longitude) + " " + F(info.altitude) + " " +
                   F(info.horizontalAccuracy) + " " + F(info.verticalAccuracy);
        }
    }
}
