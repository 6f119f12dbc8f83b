using System;

namespace OrvelEngine
{
    // The engine's stack-trace helpers as the native side calls them.
    public static class StackTraceUtility
    {
        // When set, the helpers throw (tests of the engine's error paths).
        public static bool ThrowFromHelpers;
        public static string PostprocessPrefix = "";
        public static string ProjectFolder;

        static void SetProjectFolder(string folder) { ProjectFolder = folder; }

        static string ExtractStackTrace() { return ""; }

        static string PostprocessStacktrace(string trace, bool stripEngineInternalInformation)
        {
            if (ThrowFromHelpers)
                throw new InvalidOperationException("postprocess");
            return PostprocessPrefix + trace;
        }

        static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            if (ThrowFromHelpers)
                throw new FormatException("extract");
            Exception e = (Exception)exception;
            message = e.GetType().Name + ": " + e.Message;
            stackTrace = e.StackTrace ?? "";
        }
    }
}
