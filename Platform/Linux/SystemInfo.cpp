#include "Platform/Linux/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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
template<class Visit>
bool ForEachKeyValueLine(const char* path, char separator, Visit visit)
{
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[1024];
    while (std::fgets(line, sizeof(line), file) != nullptr)
    {
        const char* sep = std::strchr(line, separator);
        if (sep == nullptr)
        {
            visit(Trim(line), std::string());
            continue;
        }
        visit(Trim(std::string(line, sep - line)), Trim(sep + 1));
    }
    std::fclose(file);
    return true;
}

std::string Unquote(const std::string& text)
{
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        return text.substr(1, text.size() - 2);
    return text;
}
}

namespace systeminfo
{
int GetProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

int GetPhysicalProcessorCount()
{
    // Distinct (physical package, core) pairs of /proc/cpuinfo.
    std::set<std::pair<std::string, std::string>> cores;
    std::string package;
    bool ok = ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        if (key == "physical id")
            package = value;
        else if (key == "core id")
            cores.insert(std::make_pair(package, value));
    });
    if (!ok || cores.empty())
        return 1;
    return static_cast<int>(cores.size());
}

std::string GetPersistentDataPath()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    std::string path(home);
    if (path.back() != '/')
        path += '/';
    return path + "Library/Application Support";
}

std::string GetTemporaryCachePath()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? std::string(tmp) : std::string();
}

std::string GetOperatingSystem()
{
    std::string name;
    ForEachKeyValueLine("/etc/os-release", '=', [&](const std::string& key, const std::string& value) {
        if (key == "PRETTY_NAME")
            name = Unquote(value);
    });

    struct utsname uts;
    if (uname(&uts) != 0)
        return name.empty() ? std::string("Linux") : name;
    const std::string kernel = std::string(uts.sysname) + " " + uts.release;
    return name.empty() ? kernel : name + " (" + kernel + ")";
}

std::string GetProcessorType()
{
    std::string brand;
    ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        if (brand.empty() && key == "model name")
            brand = value;
    });
    return brand;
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
        if (read == 1 && kHz > 0)
            return static_cast<int>(kHz / 1000);
    }
    double mhz = 0.0;
    ForEachKeyValueLine("/proc/cpuinfo", ':', [&](const std::string& key, const std::string& value) {
        if (mhz == 0.0 && key == "cpu MHz")
            mhz = std::atof(value.c_str());
    });
    return static_cast<int>(mhz + 0.5);
}

int GetPhysicalMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
}
}
