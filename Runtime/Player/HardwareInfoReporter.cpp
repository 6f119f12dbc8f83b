#include "Runtime/Player/HardwareInfoReporter.h"

#include <cstdint>
#include <cstdio>

#include "Platform/Linux/ComputeMD5Hash.h"
#include "Platform/Linux/SystemInfo.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Application/GlobalPreferences.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/HexString.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/CPUInfo.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/WebRequest/WebError.h"

// The statistics host and the digest's salt are settings of the build; a build
// without a host sends nothing.
#ifndef ORVEL_HARDWARE_STATS_HOST
#define ORVEL_HARDWARE_STATS_HOST ""
#endif
#ifndef ORVEL_HARDWARE_STATS_SALT
#define ORVEL_HARDWARE_STATS_SALT "orvel-player-hw-report-salt!"
#endif
static_assert(sizeof(ORVEL_HARDWARE_STATS_SALT) == 29, "the hardware report salt has 28 characters");

namespace
{
const char* const kStatsDonePreference = "StandaloneStatsDone";
const char* const kStatsPath = "/HWStats.cgi";

WWW* CreateWebRequest(const char* url, const char* postData, int postLength, const WWW::HeaderMap& headers)
{
    return WWW::Create(url, postData, postLength, headers, false, false, Hash128(), 0);
}

struct FormatBit
{
    int bit;
    int format;
};

// Texture formats by TextureFormat value: DXT5, PVRTC 4 bits, ETC 4 bits,
// ATC 8 bits, ETC2 8 bits, ASTC 8x8, RGBA float, RGBA half, single-channel float.
const FormatBit kTextureFormatBits[] = {{2, 12},  {4, 33},   {8, 34},   {16, 36}, {32, 47},
                                        {64, 57}, {128, 20}, {256, 17}, {512, 18}};
// Render-texture formats by RenderTextureFormat value.
const FormatBit kRenderTextureFormatBits[] = {{2, 1}, {4, 3}, {8, 2}, {16, 11}, {32, 8}, {64, 14}, {128, 13}};

int FormatBits(const FormatBit* table, size_t count, const bool* supported, int slots)
{
    int bits = 1;
    for (size_t i = 0; i < count; ++i)
        if (table[i].format < slots && supported[table[i].format])
            bits |= table[i].bit;
    return bits;
}

int GraphicsFeatureBits(const GraphicsCaps& caps)
{
    int bits = 1;
    if (caps.npotSupport == 2)
        bits |= 2;
    if (caps.hasComputeShaders)
        bits |= 4;
    if (caps.hasInstancing)
        bits |= 8;
    if (caps.hasRenderToCubemap)
        bits |= 16;
    if (caps.hasNativeDepthTexture || caps.hasNativeShadowMap)
        bits |= 32;
    if (caps.sparseTextureSupport != 0)
        bits |= 64;
    if (caps.gles.hasHalfVertex)
        bits |= 128;
    if (caps.hasMultiSampleAutoResolve)
        bits |= 256;
    if (caps.hasSRGBReadWrite)
        bits |= 512;
    if (caps.gles.hasInvalidateFramebuffer)
        bits |= 1024;
    if (caps.hasTiledGPU)
        bits |= 2048;
    if (caps.gles.hasTimerQuery)
        bits |= 4096;
    if (caps.has3DTexture)
        bits |= 8192;
    return bits;
}

int ProcessorFeatureBits(const GraphicsCaps& caps)
{
    uint32_t bits = 64 | 128 | 0x80000000u;
    const struct
    {
        bool supported;
        uint32_t bit;
    } features[] = {
        {CPUInfo::m_IsSSE41Supported, 256},         {CPUInfo::m_IsSSE42Supported, 512},
        {CPUInfo::m_IsAVXSupported, 1024},          {CPUInfo::m_IsSSE3Supported, 4096},
        {CPUInfo::m_IsSupplementalSSE3Supported, 8192}, {CPUInfo::m_IsAVX2Supported, 16384},
        {CPUInfo::m_IsAVX512Supported, 32768},      {CPUInfo::m_IsFP16CSupported, 65536},
        {CPUInfo::m_IsFMASupported, 131072},        {caps.hasNativeDepthTexture, 0x1000000},
        {caps.hasNativeShadowMap, 0x2000000},
    };
    for (const auto& feature : features)
        if (feature.supported)
            bits |= feature.bit;
    return static_cast<int>(bits);
}

std::string MainDisplayModeText()
{
    CGDisplayMode mode;
    int width = 0, height = 0;
    if (CGDisplayCopyDisplayMode(CGMainDisplayID(), &mode))
    {
        width = static_cast<int>(CGDisplayModeGetNumber(mode, "Width"));
        height = static_cast<int>(CGDisplayModeGetNumber(mode, "Height"));
    }
    char text[64];
    snprintf(text, sizeof(text), "%i x %i", width, height);
    return text;
}

bool IsReportAllowed()
{
    if (!IsHumanControllingUs())
        return false;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || !settings->GetSubmitAnalytics())
        return false;
    return !GetGlobalBoolPreference(kStatsDonePreference, false);
}
}

HardwareInfo GatherHardwareInfo()
{
    HardwareInfo info;
    info.operatingSystem = systeminfo::GetOperatingSystem();
    info.processorType = systeminfo::GetProcessorType();
    info.processorCount = systeminfo::GetProcessorCount();
    info.processorFrequencyMHz = systeminfo::GetProcessorFrequencyMHz();
    info.physicalMemoryMB = systeminfo::GetPhysicalMemoryMB();

    const GraphicsCaps& caps = GetGraphicsCaps();
    info.deviceName = caps.rendererString.c_str();
    info.deviceVendor = caps.vendorString.c_str();
    info.deviceVersion = caps.versionString.c_str();
    info.driverVersion = caps.driverVersionString.c_str();
    info.videoMemoryMB = static_cast<int>(caps.videoMemoryMB);
    info.shaderLevel = caps.shaderCaps;
    info.renderer = IsGfxDevice() ? static_cast<int>(GetGfxDevice().GetRenderer()) : -1;
    info.textureFormatBits = FormatBits(kTextureFormatBits, sizeof(kTextureFormatBits) / sizeof(kTextureFormatBits[0]),
                                        caps.supportsTextureFormat, GraphicsCaps::kTextureFormatSlots);
    info.renderTextureFormatBits =
        FormatBits(kRenderTextureFormatBits, sizeof(kRenderTextureFormatBits) / sizeof(kRenderTextureFormatBits[0]),
                   caps.supportsRenderTextureFormat, GraphicsCaps::kRenderTextureFormatSlots);
    info.graphicsFeatureBits = GraphicsFeatureBits(caps);

    ScreenManager* screen = GetScreenManagerPtr();
    info.dpi = screen != nullptr ? static_cast<int>(screen->GetDPI()) : 0;
    info.screen = MainDisplayModeText();

    if (PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        info.applicationID = settings->companyName + "." + settings->productName;
        info.cloudProjectID = settings->cloudProjectId;
    }
    else
        info.applicationID = ".";
    info.engineVersion = kOrvelWebVersionString;
    if (BuildSettings* build = GetBuildSettingsPtr())
        info.buildVersion = build->m_Version;
    info.runtimePlatform = systeminfo::GetRuntimePlatform();
    info.processorFeatureBits = ProcessorFeatureBits(caps);
    return info;
}

std::string BuildHardwareInfoForm(const HardwareInfo& info, const std::string& salt)
{
    // The digest covers the main hardware texts; this platform has no device identifier.
    const std::string deviceIdentifier;
    const std::string hashed = salt + deviceIdentifier + info.operatingSystem + info.processorType + info.deviceName +
                               info.deviceVendor + info.deviceVersion;
    uint8_t digest[16] = {};
    ComputeMD5Hash(reinterpret_cast<const uint8_t*>(hashed.data()), hashed.size(), digest);

    std::string form;
    form += "os=" + EscapeFieldString(info.operatingSystem);
    form += "&cpu=" + EscapeFieldString(info.processorType);
    form += "&gfxname=" + EscapeFieldString(info.deviceName);
    form += "&gfxvendor=" + EscapeFieldString(info.deviceVendor);
    form += "&gfxversion=" + EscapeFieldString(info.deviceVersion);
    form += "&gfxdriver=" + EscapeFieldString(info.driverVersion);
    form += "&gfxshader=" + IntToString(info.shaderLevel);
    if (info.renderer >= 0)
        form += "&gfxapi=" + IntToString(info.renderer);
    form += "&gfxtex=" + IntToString(info.textureFormatBits);
    form += "&gfxrt=" + IntToString(info.renderTextureFormatBits);
    form += "&gfxflags=" + IntToString(info.graphicsFeatureBits);
    form += "&cpucount=" + IntToString(info.processorCount);
    form += "&cpufreq=" + IntToString(info.processorFrequencyMHz);
    form += "&ram=" + IntToString(info.physicalMemoryMB);
    form += "&vram=" + IntToString(info.videoMemoryMB);
    form += "&screen=" + EscapeFieldString(info.screen);
    form += "&dpi=" + IntToString(info.dpi);
    form += "&platform=" + IntToString(info.runtimePlatform);
    form += "&flags=" + IntToString(info.processorFeatureBits);
    form += "&hash=" + BytesToHexString(digest, sizeof(digest));
    form += "&appId=" + EscapeFieldString(info.applicationID);
    form += "&orvel=" + info.engineVersion;
    form += "&build=" + info.buildVersion;
    if (!info.cloudProjectID.empty())
        form += "&projectId=" + info.cloudProjectID;
    return form;
}

std::string EscapeFieldString(const std::string& text)
{
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c == ' ')
            result += '+';
        else if (c >= 32 && c <= 126 && std::char_traits<char>::find(kReserved, sizeof(kReserved) - 1, c) == nullptr)
            result += static_cast<char>(c);
        else
        {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

HardwareInfoReporter::Settings::Settings()
    : host(ORVEL_HARDWARE_STATS_HOST), salt(ORVEL_HARDWARE_STATS_SALT), createRequest(&CreateWebRequest)
{
}

HardwareInfoReporter::HardwareInfoReporter() : m_WWW(nullptr)
{
}

HardwareInfoReporter::HardwareInfoReporter(const Settings& settings) : m_Settings(settings), m_WWW(nullptr)
{
}

HardwareInfoReporter::~HardwareInfoReporter()
{
    Shutdown();
}

void HardwareInfoReporter::ReportHardwareInfo()
{
    DebugAssertMainThread();
    if (m_Settings.host.empty() || m_WWW != nullptr || !IsReportAllowed())
        return;

    // Marked as done before sending, so that a failed report is never sent again.
    SetGlobalBoolPreference(kStatsDonePreference, true);

    const std::string form = BuildHardwareInfoForm(GatherHardwareInfo(), m_Settings.salt);
    const std::string url = "https://" + m_Settings.host + kStatsPath;
    WWW::HeaderMap headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    m_WWW = m_Settings.createRequest(url.c_str(), form.c_str(), static_cast<int>(form.size()), headers);
}

void HardwareInfoReporter::Shutdown()
{
    DebugAssertMainThread();
    if (m_WWW == nullptr)
        return;
    WWW* request = m_WWW;
    m_WWW = nullptr;
    request->Release();
}

HardwareInfoReporter& GetHardwareInfoReporter()
{
    static HardwareInfoReporter reporter;
    return reporter;
}
