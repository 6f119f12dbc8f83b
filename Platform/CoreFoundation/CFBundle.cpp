/*
 * Loads a bundle as a folder path plus the string entries of its Contents/Info.plist, and answers
 * lookups from that map without returning to disk. The main bundle is created on first request
 * under a mutex, from the override path if one is set, else from the path the process was started
 * with. Changing the override retires the current main bundle instead of freeing it, because
 * lookups hand out unretained references held by its map. The property list reader walks tags and
 * tracks dictionary depth; it is not a general XML parser.
 */
#include "Platform/CoreFoundation/CFBundle.h"

#include "Platform/CoreFoundation/CFObject.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"

#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

// Begins with one reference, which belongs to whoever created it. The bundle owns one reference to
// each string in info and drops them when it is destroyed.
struct __CFBundle : CFObject
{
    __CFBundle() { retainCount = 1; }
    ~__CFBundle() override
    {
        for (auto& entry : info)
            CFRelease(entry.second);
    }

    std::string path;
    std::map<std::string, CFStringRef> info;
};

namespace
{
// Guards the main bundle pointer, the retired list and the override path. The info maps need no
// lock for lookups, as nothing here changes them once CreateBundle has returned.
std::mutex s_BundleMutex;
__CFBundle* s_MainBundle = nullptr;
// Main bundles replaced by a new path: callers may still hold values they returned.
std::vector<__CFBundle*>* s_RetiredBundles = nullptr;
std::string s_MainBundlePathOverride;

// The path the executable was started with, made absolute; not resolved
// through symbolic links, so a bundle may link to the built player.
std::string FindExecutablePath()
{
    std::string path;
    // The kernel passes the name given to execve here as an address; getauxval gives 0 when the
    // entry is absent, which reads as a null pointer.
    const char* execPath = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (execPath != nullptr && execPath[0] != '\0')
        path = execPath;
    else
    {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return std::string();
        // readlink adds no terminator, so the text is taken by its returned length.
        path.assign(buffer, static_cast<size_t>(n));
    }
    // "./player" started in /opt/game becomes "/opt/game/./player". If the current folder cannot
    // be read, the path stays relative.
    if (path[0] != '/')
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

// The executable's path, found once (before the current folder changes).
const std::string& GetExecutablePath()
{
    static const std::string path = FindExecutablePath();
    return path;
}

// Decodes in a single pass and does not look at its own output again, so "&amp;lt;" gives "&lt;"
// and not "<". An entity outside the table, numeric ones included, is copied unchanged.
std::string DecodeEntities(const std::string& text)
{
    static const struct { const char* entity; char c; } kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        bool replaced = false;
        if (text[i] == '&')
        {
            for (const auto& e : kEntities)
            {
                const std::string entity(e.entity);
                if (text.compare(i, entity.size(), entity) == 0)
                {
                    out += e.c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

// Reads the string values of the top-level dictionary of an XML property list file.
std::map<std::string, std::string> ReadInfoPlist(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string xml;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        xml.append(chunk, n);
    std::fclose(file);
    return CFBundleParseInfoPlistUTF8(xml);
}

// A missing or unreadable Info.plist still gives a bundle, just one without values.
__CFBundle* CreateBundle(const std::string& path)
{
    __CFBundle* bundle = new __CFBundle;
    bundle->path = path;
    for (const auto& entry : ReadInfoPlist(path + "/Contents/Info.plist"))
    {
        CFStringRef value = CFStringCreateWithUTF8(entry.second);
        // The reference from the create call passes to the map. Keys are unique in the source map,
        // so no earlier value is overwritten and leaked.
        if (value != nullptr)
            bundle->info[entry.first] = value;
    }
    return bundle;
}
}

std::map<std::string, std::string> CFBundleParseInfoPlistUTF8(const std::string& xml)
{
    std::map<std::string, std::string> values;
    // Depth 1 is the inside of the outermost dictionary; keys and strings at other depths are
    // ignored.
    int depth = 0;
    std::string pendingKey;
    // True between a key and its value. An array tag does not raise the depth but clears this
    // flag, so the strings inside an array are not taken for the key's value.
    bool haveKey = false;
    size_t pos = 0;
    while ((pos = xml.find('<', pos)) != std::string::npos)
    {
        const size_t close = xml.find('>', pos);
        if (close == std::string::npos)
            break;
        const std::string tag = xml.substr(pos + 1, close - pos - 1);
        pos = close + 1;

        if (tag == "dict")
            ++depth;
        else if (tag == "/dict")
            --depth;
        else if (tag == "dict/" || tag == "array/" || tag == "true/" || tag == "false/")
            haveKey = false;
        else if (depth == 1 && (tag == "key" || tag == "string"))
        {
            const std::string end = "</" + tag + ">";
            // The text runs to the matching end tag, and scanning resumes after it. Without an end
            // tag parsing stops, and the values found so far are returned.
            const size_t endPos = xml.find(end, pos);
            if (endPos == std::string::npos)
                break;
            const std::string text = DecodeEntities(xml.substr(pos, endPos - pos));
            pos = endPos + end.size();
            if (tag == "key")
            {
                pendingKey = text;
                haveKey = true;
            }
            else if (haveKey)
            {
                // When a key occurs twice, the later value wins.
                values[pendingKey] = text;
                haveKey = false;
            }
        }
        else if (depth == 1 && tag == "string/" && haveKey)
        {
            // An empty element stores an empty string, so the key still counts as present.
            values[pendingKey] = std::string();
            haveKey = false;
        }
        else if (depth == 1 && tag[0] != '/' && tag[0] != '?' && tag[0] != '!')
            haveKey = false; // a value of another type
    }
    return values;
}

CFBundleRef CFBundleGetMainBundle()
{
    std::lock_guard<std::mutex> lock(s_BundleMutex);
    if (s_MainBundle == nullptr)
    {
        const std::string path = s_MainBundlePathOverride.empty() ? CFBundlePathOfExecutableUTF8(GetExecutablePath())
                                                                  : s_MainBundlePathOverride;
        s_MainBundle = CreateBundle(path);
    }
    // The static pointer keeps the creation reference; callers get the bundle without one of their
    // own.
    return s_MainBundle;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    if (bundle == nullptr)
        return nullptr;
    const auto it = bundle->info.find("CFBundleIdentifier");
    return it != bundle->info.end() ? it->second : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    if (bundle == nullptr || key == nullptr)
        return nullptr;
    const auto it = bundle->info.find(CFStringCopyUTF8(key));
    return it != bundle->info.end() ? it->second : nullptr;
}

void CFBundleSetMainBundlePath(const char* path)
{
    std::lock_guard<std::mutex> lock(s_BundleMutex);
    // Null and an empty string both remove the override, since an empty one means none.
    s_MainBundlePathOverride = path != nullptr ? path : "";
    // Earlier bundles stay alive (and reachable): callers may still hold values they returned.
    if (s_MainBundle != nullptr)
    {
        if (s_RetiredBundles == nullptr)
            s_RetiredBundles = new std::vector<__CFBundle*>();
        s_RetiredBundles->push_back(s_MainBundle);
    }
    // The next CFBundleGetMainBundle call creates a bundle afresh, which also reads its Info.plist
    // again.
    s_MainBundle = nullptr;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    if (bundleURL == nullptr)
        return nullptr;
    CFStringRef pathString = CFURLCopyFileSystemPath(bundleURL, kCFURLPOSIXPathStyle);
    std::string path = CFStringCopyUTF8(pathString);
    CFRelease(pathString);
    // "/Apps/Player/" becomes "/Apps/Player", while "/" alone is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat status;
    // stat follows symbolic links, so a link to a folder is accepted.
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return nullptr;
    return CreateBundle(path);
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    if (bundle == nullptr)
        return nullptr;
    const auto it = bundle->info.find("CFBundleExecutable");
    // An empty value is treated like a missing one.
    if (it == bundle->info.end() || CFStringCopyUTF8(it->second).empty())
        return nullptr;
    return CFURLCreateWithFileSystemPath(kCFAllocatorDefault, it->second, kCFURLPOSIXPathStyle, false);
}

std::string CFBundleGetPathUTF8(CFBundleRef bundle)
{
    return bundle != nullptr ? bundle->path : std::string();
}

std::string CFBundleGetExecutablePathUTF8()
{
    return GetExecutablePath();
}

std::string CFBundlePathOfExecutableUTF8(const std::string& executable)
{
    const size_t slash = executable.rfind('/');
    if (slash == std::string::npos)
        return std::string(".");
    const std::string folder = executable.substr(0, slash);
    const std::string suffix = "/Contents/MacOS";
    // The folder must be longer than the suffix: "/A/Contents/MacOS" gives "/A", but
    // "/Contents/MacOS" is returned whole instead of as an empty path.
    if (folder.size() > suffix.size() && folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0)
        return folder.substr(0, folder.size() - suffix.size());
    return folder.empty() ? std::string("/") : folder;
}
