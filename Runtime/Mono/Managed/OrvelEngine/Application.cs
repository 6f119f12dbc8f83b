using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// The application: quitting, scenes of the build, the command line, folders,
// identity strings, log callbacks and user authorization.
namespace OrvelEngine
{
    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, int type);
        public delegate void AdvertisingIdentifierCallback(string advertisingId, bool trackingEnabled, string errorMsg);

        static LogCallback s_LogCallbackHandler;
        static LogCallback s_LogCallbackHandlerThreaded;
        /// The main-thread flag of the last message, for the tests.
        public static bool lastLogWasOnMainThread;

        public static void ExternalEval(string script) { Internal_ExternalCall(script); }
        public static int userAuthorizationRequestMode { get { return GetUserAuthorizationRequestMode_Internal(); } }

        public static event LogCallback logMessageReceived
        {
            add { s_LogCallbackHandler += value; SetLogCallbackDefined(true); }
            remove { s_LogCallbackHandler -= value; }
        }
        public static event LogCallback logMessageReceivedThreaded
        {
            add { s_LogCallbackHandlerThreaded += value; SetLogCallbackDefined(true); }
            remove { s_LogCallbackHandlerThreaded -= value; }
        }
        public static void ClearLogCallbacks()
        {
            s_LogCallbackHandler = null;
            s_LogCallbackHandlerThreaded = null;
            SetLogCallbackDefined(false);
        }

        static void CallLogCallback(string logString, string stackTrace, int type, bool invokedOnMainThread)
        {
            lastLogWasOnMainThread = invokedOnMainThread;
            if (invokedOnMainThread && s_LogCallbackHandler != null)
                s_LogCallbackHandler(logString, stackTrace, type);
            if (s_LogCallbackHandlerThreaded != null)
                s_LogCallbackHandlerThreaded(logString, stackTrace, type);
        }
    }

    public sealed partial class WeakListenerBindings
    {
    }
}
