using System;
using System.Diagnostics;
using System.Text;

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
            stackTrace = FormatFrames(new StackTrace(e, true));
        }

        // One line a frame, "Class.Method (ParameterTypes)", followed by
        // " (at <file>:<line>)" where the assembly's debug information knows the
        // source; a file inside the project folder is given relative to it.
        static string FormatFrames(StackTrace trace)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                System.Reflection.MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                if (method.DeclaringType != null)
                    text.Append(method.DeclaringType.FullName).Append('.');
                text.Append(method.Name).Append(" (");
                System.Reflection.ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                    text.Append(p == 0 ? "" : ", ").Append(parameters[p].ParameterType.Name);
                text.Append(')');
                string file = frame.GetFileName();
                if (!string.IsNullOrEmpty(file))
                {
                    file = file.Replace('\\', '/');
                    if (!string.IsNullOrEmpty(ProjectFolder) && file.StartsWith(ProjectFolder, StringComparison.Ordinal))
                        file = file.Substring(ProjectFolder.Length);
                    text.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                text.Append('\n');
            }
            return text.ToString();
        }
    }
}
