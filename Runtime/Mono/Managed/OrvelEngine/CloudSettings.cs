// The cloud services' settings as scripts see them: the ads settings and the
// runtime ads calls, the analytics manager, and the connected services'
// analytics and purchasing settings. Every member is an internal call
// (declared from the native tables).

namespace OrvelEngine.Advertisements
{
    public sealed partial class OrvelAdsManager
    {
    }

    public sealed partial class OrvelAdsInternal
    {
    }
}

namespace OrvelEngine.Analytics
{
    public sealed partial class OrvelAnalyticsManager
    {
    }
}

namespace OrvelEngine.Connect
{
    public sealed partial class OrvelAnalyticsSettings
    {
    }

    public sealed partial class OrvelPurchasingSettings
    {
    }
}
