// The cloud event service as scripts see it: a service object holds the
// handler of its service type; events go in as JSON text and are archived
// and uploaded by the engine. The members are internal calls (declared from
// the native tables) and the wrappers below.

using System;
using System.Runtime.InteropServices;

namespace OrvelEngine.Cloud.Service
{
    public enum CloudServiceType
    {
        Unknown = 0,
        Analytics = 1,
        EditorAnalytics = 2
    }

    /// The upload settings, read by the engine field by field in this order.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CloudServiceConfig
    {
        public int maxNumberOfEventInGroup = 1;
        public int archivedSessionExpiryTimeInSec = 2592000;
        public int maxContinuousRequest = 20;
        public int maxContinuousRequestTimeoutInSec = 60;
        public string sessionHeaderName = "header";
        public string eventsHeaderName = "events";
        public string eventsEndPoint = "";
        public int[] networkFailureTimeoutInSec;
    }

    public sealed partial class CloudService : IDisposable
    {
        internal IntPtr m_Ptr;

        public CloudService(CloudServiceType serviceType) { InternalCreate((int)serviceType); }
        ~CloudService() { InternalDestroy(); }

        public void Dispose()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        public bool StartEventDispatcher(CloudServiceConfig serviceConfig, string[] headers)
        {
            return InternalStartEventDispatcher(serviceConfig, headers);
        }

        public bool SaveFileFromServer(string fileName, string url, string[] headers, object d, string methodName)
        {
            return InternalSaveFileFromServer(fileName, url, headers, d, methodName);
        }
    }
}
