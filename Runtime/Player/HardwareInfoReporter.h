#pragma once

// The once-per-user hardware statistics report: a short description of the
// machine (operating system, processor, graphics device, memory, screen) sent
// as a URL-encoded form over HTTPS when the game allows it. The answer is never
// read and a failure is not retried. Main thread only.

#include <string>

#include "Runtime/WebRequest/WWW.h"

/// The values the report is built from.
struct HardwareInfo
{
    std::string operatingSystem;
    std::string processorType;
    int processorCount = 0;
    int processorFrequencyMHz = 0;
    int physicalMemoryMB = 0;

    std::string deviceName;
    std::string deviceVendor;
    std::string deviceVersion;
    std::string driverVersion;
    int videoMemoryMB = 0;
    int shaderLevel = 0;
    /// The device's renderer (a GfxDeviceRenderer value); -1 without a device.
    int renderer = -1;
    int textureFormatBits = 1;
    int renderTextureFormatBits = 1;
    int graphicsFeatureBits = 1;

    int dpi = 0;
    /// "width x height" of the main display's mode.
    std::string screen;
    /// "company.product".
    std::string applicationID;
    std::string engineVersion;
    std::string buildVersion;
    int runtimePlatform = 0;
    /// Processor features and depth caps, bit 31 always set.
    int processorFeatureBits = 0;
    std::string cloudProjectID;
};

class HardwareInfoReporter
{
public:
    /// Makes the web request (WWW::Create in the player; a recorder in tests).
    typedef WWW* CreateRequestFunction(const char* url, const char* postData, int postLength,
                                       const WWW::HeaderMap& headers);

    /// Where and how the report goes. The defaults are the build's settings:
    /// an empty host turns the report off.
    struct Settings
    {
        Settings();
        std::string host;
        /// Salts the digest; 28 characters.
        std::string salt;
        CreateRequestFunction* createRequest;
    };

    HardwareInfoReporter();
    explicit HardwareInfoReporter(const Settings& settings);
    ~HardwareInfoReporter();

    /// Sends the report once per user account when a human plays, the game
    /// allows it and a host is set.
    void ReportHardwareInfo();
    /// Releases the request; nothing when there is none.
    void Shutdown();

    /// The request in flight (one reference held), or null.
    WWW* GetRequest() const { return m_WWW; }

private:
    Settings m_Settings;
    WWW* m_WWW;
};

/// The player's reporter.
HardwareInfoReporter& GetHardwareInfoReporter();

/// Reads the values from the system, the graphics caps and device, the screen
/// and the settings.
HardwareInfo GatherHardwareInfo();
/// The form body of the report, its fields in the service's order.
std::string BuildHardwareInfoForm(const HardwareInfo& info, const std::string& salt);
/// The text encoded for a form field: a space as "+", reserved, control and
/// non-ASCII bytes as "%" and two lower-case hexadecimal digits.
std::string EscapeFieldString(const std::string& text);
