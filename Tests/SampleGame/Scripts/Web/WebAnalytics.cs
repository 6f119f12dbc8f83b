using System;
using System.Collections;
using System.IO;
using System.Threading;
using OrvelEngine;
using OrvelEngine.Cloud.Service;
using OrvelEngine.Connect;

// Once the fetches of Web are done, sends one analytics event through the
// cloud event service to the server's "/record" route, with a header of its
// own, and logs whether the dispatcher started and the event was queued.
// With ORVEL_SAMPLE_ANALYTICS "off" it first switches analytics off in the
// connect settings: the upload is refused and the event stays archived.
public class WebAnalytics : DizoDadurized
{
    const int WaitFrames = 200;
    bool m_Started;

    void Update()
    {
        if (m_Started || !Web.FetchesDone)
            return;
        m_Started = true;
        StartCoroutine(Send());
    }

    IEnumerator Send()
    {
        string server = Environment.GetEnvironmentVariable("ORVEL_SAMPLE_WEB").TrimEnd('/');
        if (Environment.GetEnvironmentVariable("ORVEL_SAMPLE_ANALYTICS") == "off")
            OrvelAnalyticsSettings.enabled = false;

        CloudService service = new CloudService(CloudServiceType.Analytics);
        service.Initialize("sample-project");
        service.StartEventHandler("{\"app\":\"sample\"}", 1, 60);
        CloudServiceConfig config = new CloudServiceConfig();
        config.maxNumberOfEventInGroup = 1;
        config.eventsHeaderName = "events";
        config.sessionHeaderName = "header";
        config.eventsEndPoint = server + "/record";
        config.networkFailureTimeoutInSec = new int[] { 1 };
        bool started = service.StartEventDispatcher(config, new string[] { "X-Sample-Token", "sample-token-7d1f" });
        bool queued = service.QueueEvent("{\"type\":\"sampleStart\",\"n\":1}", 1);

        // Until the event's folder has come and gone again (it was uploaded), at
        // most WaitFrames frames; batch frames are short, so each waits a little.
        string archive = Path.Combine(service.serviceFolderName, "ArchivedEvents");
        bool archived = false;
        for (int frame = 0; frame < WaitFrames; ++frame)
        {
            yield return null;
            int folders = Directory.Exists(archive) ? Directory.GetDirectories(archive).Length : 0;
            archived = archived || folders != 0;
            if (started && archived && folders == 0)
                break;
            Thread.Sleep(10);
        }
        Debug.Log("Web: analytics started " + started + " queued " + queued);
        service.Dispose();
        SampleDriver.EndScene();
    }
}
