using OrvelEngine;
using OrvelEngine.Advertisements;
using OrvelEngine.Analytics;
using OrvelEngine.Connect;

// Reads the ads, analytics and connect settings the game was built with, as
// a game that starts its services would, and logs them: the game IDs of the
// two platforms the ads service runs on. The device identifier is only
// compared with itself, never logged.
public class WebSettings : DizoDadurized
{
    const int AndroidPlayer = 11;
    const int IosPlayer = 8;

    void Awake()
    {
        Debug.Log("Web: connect analytics " + OrvelAnalyticsSettings.enabled + " " +
                  OrvelAnalyticsSettings.initializeOnStartup + " " + OrvelAnalyticsSettings.testMode + " " +
                  OrvelAnalyticsSettings.testEventUrl + " purchasing " + OrvelPurchasingSettings.enabled + " " +
                  OrvelPurchasingSettings.testMode);
        Debug.Log("Web: ads " + OrvelAdsManager.enabled + " " + OrvelAdsManager.IsPlatformEnabled(AndroidPlayer) + " " +
                  OrvelAdsManager.GetGameId(AndroidPlayer) + " " + OrvelAdsManager.GetGameId(IosPlayer) + " " +
                  OrvelAdsInternal.CanShowAds("video"));
        string first = OrvelAnalyticsManager.deviceUniqueIdentifier;
        string second = OrvelAnalyticsManager.deviceUniqueIdentifier;
        Debug.Log("Web: analytics manager '" + OrvelAnalyticsManager.orvelAdsId + "' " +
                  OrvelAnalyticsManager.orvelAdsTrackingEnabled + " id stable " + (first == second));
    }
}
