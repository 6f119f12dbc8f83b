using System;

namespace CloudServiceCallFixtures
{
    // The receiver of file-download callbacks: it writes down every call and
    // throws from the one named "throws".
    public class DownloadReceiver
    {
        public static string journal = "";

        public void Done(string fileName, string etag, bool changed, int status)
        {
            journal += fileName + "|" + etag + "|" + changed + "|" + status + ";";
            if (fileName == "throws")
                throw new InvalidOperationException("the receiver's own failure");
        }

        public static string Take()
        {
            string taken = journal;
            journal = "";
            return taken;
        }
    }
}
