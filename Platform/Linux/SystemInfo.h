#pragma once

#include <string>

/// What the system tells about the machine, the operating system, the user's
/// language and folders. The operating-system version is the one stand-in
/// every part of the player reads (Platform/OSX/SystemVersion.h); the real
/// distribution and kernel are told by GetHostSystemDescription.
namespace systeminfo
{
enum
{
    kRuntimePlatformOSXPlayer = 1
};

/// The user's language: 0..39 languages, 40 Chinese (simplified script),
/// 41 Chinese (traditional script), 42 unknown.
enum SystemLanguage
{
    kSystemLanguageChinese = 6,
    kSystemLanguageHebrew = 17,
    kSystemLanguageIndonesian = 20,
    kSystemLanguageSerboCroatian = 31,
    kSystemLanguageChineseSimplified = 40,
    kSystemLanguageChineseTraditional = 41,
    kSystemLanguageUnknown = 42
};

/// The runtime platform of this player: always 1.
int GetRuntimePlatform();
/// Standalone players: 1, 2 and 13.
bool IsPlatformStandalone(int platform);
/// Web players: 3, 4 and 5.
bool IsPlatformWebPlayer(int platform);
/// "OSXPlayer".
std::string GetRuntimePlatformString();
/// The platform's name; "Unknown" for a code without one.
std::string GetRuntimePlatformString(int platform);
bool IsHandheldPlatform();
bool SupportsAccelerometer();
bool SupportsLocationService();
bool SupportsVibration();

/// "Mac OS X major.minor.fix" of the system version; zeros when it cannot be told.
std::string GetOperatingSystem();
/// major × 100 + minor × 10 + fix; 0 when the version cannot be told.
int GetOperatingSystemNumeric();
/// "Mac OS X".
const char* GetDeviceSystemName();
/// The same text as GetOperatingSystem.
std::string GetDeviceSystemVersion();
/// The distribution's name and the kernel release, for the start-up log.
std::string GetHostSystemDescription();

/// The processor's brand text with runs of white space reduced to one
/// character; "Unknown" when it cannot be read.
std::string GetProcessorType();
/// Processor frequency in MHz; 0 when unknown.
int GetProcessorFrequencyMHz();
/// Logical processors online.
int GetProcessorCount();
/// Physical processor cores; 1 when they cannot be counted.
int GetPhysicalProcessorCount();
/// Physical memory in MB; 0 when unknown.
int GetPhysicalMemoryMB();
/// Always 0.
int GetUsedVirtualMemoryMB();
/// The executable's size plus the loaded libraries' sizes, in whole MB.
int GetExecutableSizeMB();

/// HOME / "Library/Application Support"; empty when HOME is unset or empty.
std::string GetPersistentDataPath();
/// The value of TMPDIR; empty when unset.
std::string GetTemporaryCachePath();

/// The user's language, read once per process (from LANGUAGE, LC_ALL,
/// LC_MESSAGES, LANG) and then kept.
SystemLanguage GetSystemLanguage();
/// The language of the first preferred-language entry given the environment
/// values (null or empty: unset), as GetSystemLanguage works it out.
SystemLanguage SystemLanguageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                             const char* lang);
/// The language whose two-letter code the text contains anywhere (case
/// sensitive); "zh" with "hans" gives 40, with "hant" 41; 42 when none.
SystemLanguage ISOToSystemLanguage(const std::string& code);
/// The two-letter culture code of a language; "" for 40 and above.
std::string GetSystemLanguageCulture(int language);
/// The English name of a language; "" for 40 and above.
std::string GetSystemLanguageString(int language);

/// The device's unique identifier, name and model, read on first request and
/// kept for the life of the process; "" when unreadable.
const char* GetDeviceUniqueIdentifier();
const char* GetDeviceName();
const char* GetDeviceModel();
/// The default-route interface's hardware address, "xx:xx:xx:xx:xx:xx"; "" when none.
std::string GetMacAddress();

/// Every character of text except a white-space character followed by
/// another (a run of spaces becomes its last one).
std::string CollapseWhiteSpaceRuns(const std::string& text);

/// Where the queries read the machine: files of /proc, /sys and /etc and the
/// host name. Tests replace it (the cached device strings are then read
/// again); null functions restore the system's.
struct Sources
{
    /// The file's contents; false when it cannot be read.
    bool (*readFile)(const char* path, std::string& contents);
    /// The host name; false when it cannot be told.
    bool (*hostName)(std::string& name);
};
void SetSourcesForTesting(const Sources& sources);
}

/// The cached device strings, filled on first request.
struct DeviceSettings
{
    std::string uniqueIdentifier;
    std::string name;
    std::string model;
};
extern DeviceSettings gDeviceSettings;
