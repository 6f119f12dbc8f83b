/*
 * Answers questions about the platform, the machine and the user's language from /proc, /sys,
 * /etc, the environment and system calls. Most file reads and the host name go through s_Sources,
 * so tests can replace them. Platform and system names are fixed to the Mac player's, while
 * GetHostSystemDescription tells the real Linux host. Device strings are cached under a mutex and
 * the language is found once; the other answers are worked out per call. A source that cannot be
 * read gives a neutral value such as "Unknown", "", 0 or 1.
 */
#include "Platform/Linux/SystemInfo.h"

#include "Platform/Linux/ProcessPaths.h"
#include "Platform/OSX/SystemVersion.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>

namespace
{
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Calls visit(key, value) for each "key : value" line of a file such as /proc/cpuinfo.
bool ReadSystemFile(const char* path, std::string& contents)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    contents.clear();
    // The file is read in pieces until nothing is left, because files under /proc report a size of
    // 0 and cannot be measured beforehand.
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        contents.append(buffer, read);
    std::fclose(file);
    return true;
}

bool ReadHostName(std::string& name)
{
    char buffer[256];
    if (gethostname(buffer, sizeof(buffer)) != 0)
        return false;
    // gethostname need not terminate a name it had to cut, so the last byte is forced to zero.
    buffer[sizeof(buffer) - 1] = '\0';
    name = buffer;
    return true;
}

// ReadFile and GetDeviceName call through these pointers; SetSourcesForTesting swaps them.
systeminfo::Sources s_Sources = {ReadSystemFile, ReadHostName};

bool ReadFile(const char* path, std::string& contents)
{
    return s_Sources.readFile(path, contents);
}

// Hands visit the trimmed key and value of each line in file order. The result says only whether
// the file could be read, not whether a wanted key was there.
template<class Visit>
bool ForEachKeyValueLine(const char* path, char separator, Visit visit)
{
    std::string contents;
    if (!ReadFile(path, contents))
        return false;
    std::istringstream lines(contents);
    std::string line;
    while (std::getline(lines, line))
    {
        // Only the first separator splits the line, so a value may contain more of them. A line
        // without one is passed on whole as a key with an empty value.
        const size_t sep = line.find(separator);
        if (sep == std::string::npos)
        {
            visit(Trim(line), std::string());
            continue;
        }
        visit(Trim(line.substr(0, sep)), Trim(line.substr(sep + 1)));
    }
    return true;
}

std::string Unquote(const std::string& text)
{
    // Both ends must carry the same quote character, and the length check keeps a lone quote from
    // being taken for a pair.
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        return text.substr(1, text.size() - 2);
    return text;
}
}

namespace
{
// The index is the platform number, so entries must not be moved or removed. A null marks an
// unused number, which GetRuntimePlatformString turns into "Unknown".
const char* const kPlatformNames[32] = {
    "OSXEditor", "OSXPlayer", "WindowsPlayer", "OSXWebPlayer", "OSXDashboardPlayer", "WindowsWebPlayer", nullptr,
    "WindowsEditor", "iPhonePlayer", "PS3Player", "XenonPlayer", "AndroidPlayer", nullptr, "LinuxPlayer",
    "LinuxWebPlayer", nullptr, "LinuxEditor", "WebGL", "MetroPlayerX86", "MetroPlayerX64", "MetroPlayerARM",
    "WP8Player", "BlackBerryPlayer", "TizenPlayer", nullptr, nullptr, nullptr, nullptr, "SamsungTVPlayer", nullptr,
    "WiiUPlayer", "tvOSPlayer"};

// A row's position in kLanguages is its language code; name and culture are what the two lookup
// functions return for it.
struct LanguageRow
{
    const char* name;
    const char* culture;
};

// In language-code order; the culture codes are also the search order of ISOToSystemLanguage
// (with "sr" searched for SerboCroatian instead of its culture "hr").
const LanguageRow kLanguages[40] = {
    {"Afrikaans", "af"}, {"Arabic", "ar"},     {"Basque", "eu"},     {"Belarusian", "be"},    {"Bulgarian", "bg"},
    {"Catalan", "ca"},   {"Chinese", "zh"},    {"Czech", "cs"},      {"Danish", "da"},        {"Dutch", "nl"},
    {"English", "en"},   {"Estonian", "et"},   {"Faroese", "fo"},    {"Finnish", "fi"},       {"French", "fr"},
    {"German", "de"},    {"Greek", "el"},      {"Hebrew", "he"},     {"Hungarian", "hu"},     {"Icelandic", "is"},
    {"Indonesian", "id"}, {"Italian", "it"},   {"Japanese", "ja"},   {"Korean", "ko"},        {"Latvian", "lv"},
    {"Lithuanian", "lt"}, {"Norwegian", "no"}, {"Polish", "pl"},     {"Portuguese", "pt"},    {"Romanian", "ro"},
    {"Russian", "ru"},   {"SerboCroatian", "hr"}, {"Slovak", "sk"},  {"Slovenian", "sl"},     {"Spanish", "es"},
    {"Swedish", "sv"},   {"Thai", "th"},       {"Turkish", "tr"},    {"Ukrainian", "uk"},     {"Vietnamese", "vi"}};

// Must equal the length of kLanguages, since it bounds the searches and the range checks. Codes
// from 40 on have no row.
const int kLanguageCount = 40;

/// The code ISOToSystemLanguage searches for a language.
const char* SearchCode(int language)
{
    // Takes a row index without checking it, so callers stay below kLanguageCount.
    return language == systeminfo::kSystemLanguageSerboCroatian ? "sr" : kLanguages[language].culture;
}

/// The language the preferred-language entry begins with; 42 when none.
systeminfo::SystemLanguage LanguageOfEntryPrefix(const std::string& entry)
{
    if (entry.size() < 2)
        return systeminfo::kSystemLanguageUnknown;
    // Two letters decide and the region is ignored: "pt_BR.UTF-8" is looked up as "pt" and gives
    // Portuguese. The comparison is case-sensitive.
    const std::string prefix = entry.substr(0, 2);
    for (int language = 0; language < kLanguageCount; ++language)
    {
        if (prefix == kLanguages[language].culture)
            return static_cast<systeminfo::SystemLanguage>(language);
    }
    // "iw" and "in" are the former ISO codes of Hebrew and Indonesian. Like "sr", they are not in
    // the table's culture column and need their own tests.
    if (prefix == "iw")
        return systeminfo::kSystemLanguageHebrew;
    if (prefix == "in")
        return systeminfo::kSystemLanguageIndonesian;
    if (prefix == "sr")
        return systeminfo::kSystemLanguageSerboCroatian;
    return systeminfo::kSystemLanguageUnknown;
}

struct SystemVersion
{
    int major = 0;
    int minor = 0;
    int fix = 0;
};

/// The stand-in's packed version: major as two decimal digits, minor and fix one digit each.
SystemVersion GetSystemVersion()
{
    SystemVersion version;
    // Each hexadecimal digit is one decimal digit: 0x1095 gives major 1 * 10 + 0 = 10, minor 9 and
    // fix 5. A value outside four hexadecimal digits leaves the version at 0.0.0.
    const int packed = GetSystemVersionBCD();
    if (packed <= 0 || packed > 0xFFFF)
        return version;
    version.major = ((packed >> 12) & 0xF) * 10 + ((packed >> 8) & 0xF);
    version.minor = (packed >> 4) & 0xF;
    version.fix = packed & 0xF;
    return version;
}

/// The first line of a file without surrounding white space; "" when unreadable.
std::string ReadFirstLine(const char* path)
{
    std::string contents;
    if (!ReadFile(path, contents))
        return std::string();
    const size_t end = contents.find('\n');
    return Trim(end == std::string::npos ? contents : contents.substr(0, end));
}

// Guards the first fill of the device strings.
std::mutex s_DeviceSettingsMutex;
// The flags are separate from the strings because an empty string is a valid cached result.
bool s_HasIdentifier = false;
bool s_HasName = false;
bool s_HasModel = false;

/// Fills one cached device string on its first request.
template<class Fill>
const char* CachedDeviceString(bool& filled, std::string& value, Fill fill)
{
    // The lock is held while fill runs, so two threads asking at once cause one read and the
    // second waits for it.
    std::lock_guard<std::mutex> lock(s_DeviceSettingsMutex);
    if (!filled)
    {
        value = fill();
        // Set even when fill found nothing, so a failed read is not repeated until the sources are
        // replaced.
        filled = true;
    }
    // The pointer leads into the cached string. It stays good until SetSourcesForTesting resets
    // the settings, so it must not be kept across that call.
    return value.c_str();
}

/// An error code of a failed network-interface query.
const unsigned kInterfaceQueryFailed = 0xe00002bcu;

/// The interface of the default route in the kernel's routing table; false when the table is unreadable.
bool FindDefaultRouteInterface(std::string& interfaceName)
{
    std::string table;
    // False is kept for an unreadable table. A readable one without a default route returns true
    // and leaves interfaceName as it was, and GetMacAddress treats the two differently.
    if (!ReadFile("/proc/net/route", table))
        return false;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string name, destination;
        // The destination column is an IPv4 address in hexadecimal, and all zeros there mark the
        // default route. The first such line wins.
        if (fields >> name >> destination && destination == "00000000")
        {
            interfaceName = name;
            break;
        }
    }
    return true;
}

/// Six hexadecimal bytes separated by colons; false when the text is not an address.
bool ParseHardwareAddress(const std::string& text, unsigned char (&bytes)[6])
{
    unsigned values[6];
    char trailing = 0;
    // The extra %c catches text after the sixth byte: "00:1a:2b:3c:4d:5e" converts 6 items and
    // passes, while anything behind it makes 7 and is refused. A trailing newline counts too, so
    // the caller trims first.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2], &values[3],
                    &values[4], &values[5], &trailing) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<unsigned char>(values[i]);
    return true;
}
}

// The strings fill up on demand, so a member is meaningful only after its getter, such as
// GetDeviceName, has run.
DeviceSettings gDeviceSettings;

namespace systeminfo
{
void SetSourcesForTesting(const Sources& sources)
{
    {
        // New sources: the device strings are read again.
        std::lock_guard<std::mutex> lock(s_DeviceSettingsMutex);
        // Flags and strings are cleared under the lock the getters use, so a getter cannot see a
        // cleared string whose flag is still set.
        s_HasIdentifier = s_HasName = s_HasModel = false;
        gDeviceSettings = DeviceSettings();
    }
    // A null member brings back the system's own reader, so passing an empty Sources undoes a
    // test's replacement.
    s_Sources.readFile = sources.readFile != nullptr ? sources.readFile : ReadSystemFile;
    s_Sources.hostName = sources.hostName != nullptr ? sources.hostName : ReadHostName;
}

int GetRuntimePlatform()
{
    return kRuntimePlatformOSXPlayer;
}

bool IsPlatformStandalone(int platform)
{
    // In kPlatformNames these are OSXPlayer, WindowsPlayer and LinuxPlayer; the editors are not
    // counted.
    return platform == 1 || platform == 2 || platform == 13;
}

bool IsPlatformWebPlayer(int platform)
{
    // In kPlatformNames these are OSXWebPlayer, OSXDashboardPlayer and WindowsWebPlayer.
    return platform == 3 || platform == 4 || platform == 5;
}

std::string GetRuntimePlatformString()
{
    return GetRuntimePlatformString(GetRuntimePlatform());
}

std::string GetRuntimePlatformString(int platform)
{
    // The range test comes first because it protects the table access after it.
    if (platform < 0 || platform >= 32 || kPlatformNames[platform] == nullptr)
        return "Unknown";
    return kPlatformNames[platform];
}

bool IsHandheldPlatform()
{
    return false;
}

bool SupportsAccelerometer()
{
    return false;
}

bool SupportsLocationService()
{
    return false;
}

bool SupportsVibration()
{
    return false;
}

std::string GetOperatingSystem()
{
    const SystemVersion version = GetSystemVersion();
    char text[64];
    // Packed version 0x1095 is printed as "Mac OS X 10.9.5".
    std::snprintf(text, sizeof(text), "Mac OS X %i.%i.%i", version.major, version.minor, version.fix);
    return text;
}

int GetOperatingSystemNumeric()
{
    const SystemVersion version = GetSystemVersion();
    // Version 10.9.5 becomes 1000 + 90 + 5 = 1095. The digits stay apart as long as minor and fix
    // are below 10.
    return version.major * 100 + version.minor * 10 + version.fix;
}

const char* GetDeviceSystemName()
{
    return "Mac OS X";
}

std::string GetDeviceSystemVersion()
{
    return GetOperatingSystem();
}

std::string GetHostSystemDescription()
{
    std::string name;
    // The result is ignored on purpose: without a readable file name stays empty and the kernel
    // text stands alone.
    ForEachKeyValueLine("/etc/os-release", '=', [&](const std::string& key, const std::string& value) {
        if (key == "PRETTY_NAME")
            name = Unquote(value);
    });

    struct utsname uts;
    if (uname(&uts) != 0)
        return name.empty() ? std::string("Linux") : name;
    const std::string kernel = std::string(uts.sysname) + " " + uts.release;
    // With both parts the text reads like "Example OS 1 (Linux 6.1.0)".
    return name.empty() ? kernel : name + " (" + kernel + ")";
}

std::string CollapseWhiteSpaceRuns(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool space = std::isspace(static_cast<unsigned char>(text[i])) != 0;
        // A white-space character is skipped when another follows, so the last one of a run
        // survives: a space and a tab between two words leave the tab. A single space is kept as
        // it is.
        if (space && i + 1 < text.size() && std::isspace(static_cast<unsigned char>(text[i + 1])) != 0)
            continue;
        result += text[i];
    }
    return result;
}

std::string GetProcessorType()
{
    std::string brand;
    bool found = false;
    ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        // /proc/cpuinfo repeats the key for each logical processor; the first one speaks for the
        // machine.
        if (!found && key == "model name")
        {
            brand = value;
            found = true;
        }
    });
    if (!found || brand.empty())
        return "Unknown";
    // The cut to 999 characters comes before the runs are collapsed, so the returned text may be
    // shorter still.
    if (brand.size() > 999)
        brand.resize(999);
    return CollapseWhiteSpaceRuns(brand);
}

int GetUsedVirtualMemoryMB()
{
    return 0;
}

int GetExecutableSizeMB()
{
    const int64_t executable = GetApplicationExecutableFileSize();
    // A size of -1 for the executable counts as 0, so the libraries are still reported.
    const int64_t total = (executable > 0 ? executable : 0) + GetLoadedDylibFileSize();
    // The division rounds down: 3000000 bytes give 2.
    return static_cast<int>(total / 1048576);
}

SystemLanguage SystemLanguageFromEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                                             const char* lang)
{
    std::string entry;
    // LANGUAGE is a priority list separated by colons, and its first entry counts: "de:en" gives
    // "de". An empty first entry leaves the choice to the locale variables.
    if (language != nullptr && language[0] != '\0')
        entry = std::string(language).substr(0, std::string(language).find(':'));
    // The order LC_ALL, LC_MESSAGES, LANG is the usual precedence of locale variables. The loop
    // stops at the first value that is not empty, so a variable set to nothing is passed over.
    for (const char* value : {lcAll, lcMessages, lang})
    {
        if (!entry.empty())
            break;
        if (value != nullptr)
            entry = value;
    }
    // The C locale names no language.
    const std::string locale = entry.substr(0, entry.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX")
        return kSystemLanguageUnknown;
    return LanguageOfEntryPrefix(entry);
}

SystemLanguage GetSystemLanguage()
{
    static int s_Language = -1;
    static std::once_flag s_Once;
    // The environment is read on the first call only; later changes to it do not alter the answer.
    // call_once makes concurrent first callers wait for the finished value.
    std::call_once(s_Once, [] {
        s_Language = kSystemLanguageUnknown;
        s_Language = SystemLanguageFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                   std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    });
    return static_cast<SystemLanguage>(s_Language);
}

SystemLanguage ISOToSystemLanguage(const std::string& code)
{
    for (int language = 0; language < kLanguageCount; ++language)
    {
        // The code may stand anywhere in the text, and the earliest matching row wins, so the row
        // order of kLanguages affects the result.
        if (code.find(SearchCode(language)) == std::string::npos)
            continue;
        // The script tag refines the answer: "zh-hans" is simplified, "zh-hant" traditional, and
        // plain "zh" stays Chinese. The tags are matched in lower case.
        if (language == kSystemLanguageChinese)
        {
            if (code.find("hans") != std::string::npos)
                return kSystemLanguageChineseSimplified;
            if (code.find("hant") != std::string::npos)
                return kSystemLanguageChineseTraditional;
        }
        return static_cast<SystemLanguage>(language);
    }
    return kSystemLanguageUnknown;
}

std::string GetSystemLanguageCulture(int language)
{
    // The range test covers the unknown language as well, which gives an empty culture.
    return language >= 0 && language < kLanguageCount ? kLanguages[language].culture : "";
}

std::string GetSystemLanguageString(int language)
{
    return language >= 0 && language < kLanguageCount ? kLanguages[language].name : "";
}

const char* GetDeviceUniqueIdentifier()
{
    return CachedDeviceString(s_HasIdentifier, gDeviceSettings.uniqueIdentifier, [] {
        const std::string id = ReadFirstLine("/etc/machine-id");
        // The firmware's identifier is the second choice because it is commonly readable by root
        // alone. If neither can be read, the empty result is cached.
        return id.empty() ? ReadFirstLine("/sys/class/dmi/id/product_uuid") : id;
    });
}

const char* GetDeviceName()
{
    return CachedDeviceString(s_HasName, gDeviceSettings.name, [] {
        std::string name;
        // A failed host name query is cached as an empty name.
        return s_Sources.hostName(name) ? name : std::string();
    });
}

const char* GetDeviceModel()
{
    return CachedDeviceString(s_HasModel, gDeviceSettings.model,
                              [] { return ReadFirstLine("/sys/class/dmi/id/product_name"); });
}

std::string GetMacAddress()
{
    std::string interfaceName;
    if (!FindDefaultRouteInterface(interfaceName))
    {
        std::printf("IOServiceGetMatchingServices returned 0x%08x\n", kInterfaceQueryFailed);
        return std::string();
    }
    // No default route means there is no interface to ask; this returns an empty address without
    // printing a message, unlike an unreadable table.
    if (interfaceName.empty())
        return std::string();
    const std::string path = "/sys/class/net/" + interfaceName + "/address";
    std::string text;
    unsigned char bytes[6] = {0, 0, 0, 0, 0, 0};
    // Trim removes the newline that ends the sysfs file, which ParseHardwareAddress would reject.
    if (!ReadFile(path.c_str(), text) || !ParseHardwareAddress(Trim(text), bytes))
    {
        std::printf("IORegistryEntryGetParentEntry returned 0x%08x\n", kInterfaceQueryFailed);
        return std::string();
    }
    std::fprintf(stderr, "%s: %s\n", interfaceName.c_str(), Trim(text).c_str());
    // Six pairs of digits, five colons and the terminating zero make 18. Printing from the bytes
    // gives lower-case, two-digit groups however the source was written.
    char formatted[18];
    std::snprintf(formatted, sizeof(formatted), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return formatted;
}
int GetProcessorCount()
{
    // Counts the logical processors now online; a failed query is reported as 1, so callers can
    // divide by the result.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

int GetPhysicalProcessorCount()
{
    // Distinct (physical package, core) pairs of /proc/cpuinfo.
    std::set<std::pair<std::string, std::string>> cores;
    // Core numbers start again in each package, so the pair is what identifies a core. The package
    // is remembered from its own line and relies on "physical id" coming before "core id" in a
    // processor's block.
    std::string package;
    bool ok = ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        if (key == "physical id")
            package = value;
        else if (key == "core id")
            cores.insert(std::make_pair(package, value));
    });
    // Some systems list no core ids, and the answer is then 1.
    if (!ok || cores.empty())
        return 1;
    // Hardware threads of one core repeat its pair and collapse in the set: two packages of 4
    // cores with 2 threads each give 16 blocks but 8 pairs.
    return static_cast<int>(cores.size());
}

std::string GetPersistentDataPath()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    std::string path(home);
    // back() needs a non-empty string, which the check on HOME above ensures. "/home/u" and
    // "/home/u/" give the same path, and the folder is not created here.
    if (path.back() != '/')
        path += '/';
    return path + "Library/Application Support";
}

std::string GetTemporaryCachePath()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset TMPDIR gives an empty path, with no fallback folder.
    return tmp != nullptr ? std::string(tmp) : std::string();
}

int GetProcessorFrequencyMHz()
{
    // The highest rated frequency when the kernel tells it (kHz), else the current one.
    FILE* file = std::fopen("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "r");
    if (file != nullptr)
    {
        long kHz = 0;
        const int read = std::fscanf(file, "%ld", &kHz);
        std::fclose(file);
        // 3600000 kHz is reported as 3600. An unreadable or non-positive number falls through to
        // /proc/cpuinfo.
        if (read == 1 && kHz > 0)
            return static_cast<int>(kHz / 1000);
    }
    double mhz = 0.0;
    ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        // The first value that is not zero is kept, so the later processors' lines are ignored.
        if (mhz == 0.0 && key == "cpu MHz")
            mhz = std::atof(value.c_str());
    });
    // Adding 0.5 rounds to the nearest whole number: 2899.998 gives 2900. When no frequency was
    // found the result is 0.
    return static_cast<int>(mhz + 0.5);
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Both factors are widened before multiplying so that the byte count cannot overflow a 32-bit
    // long. 4194304 pages of 4096 bytes are 2^34 bytes, and the shift by 20 gives 16384.
    return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}
}
