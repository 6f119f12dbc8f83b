#include "Platform/CoreFoundation/CFPreferences.h"

#include "Platform/CoreFoundation/CFStringUTF8.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct PendingValue
{
    bool remove;
    std::string value;
};

std::mutex s_PreferencesMutex;
// Changes not yet synchronised, by application identifier, then key.
std::map<std::string, std::map<std::string, PendingValue>> s_Pending;

std::string PreferencesFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/Library/Preferences";
}

std::string PreferencesFile(const std::string& applicationID)
{
    const std::string folder = PreferencesFolder();
    if (folder.empty() || applicationID.empty() || applicationID.find('/') != std::string::npos)
        return std::string();
    return folder + "/" + applicationID + ".json";
}

// The file's top-level object; an absent, unreadable or malformed file gives an empty object.
void ReadFile(const std::string& path, rapidjson::Document& document)
{
    document.SetObject();
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, n);
    std::fclose(file);

    rapidjson::Document parsed;
    parsed.Parse(text.c_str(), text.size());
    if (!parsed.HasParseError() && parsed.IsObject())
        document.Swap(parsed);
}

bool CreateFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFile(const std::string& path, const rapidjson::Document& document)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);

    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t size = buffer.GetSize();
    const bool written = std::fwrite(buffer.GetString(), 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return nullptr;
    const std::string app = CFStringCopyUTF8(applicationID);
    const std::string name = CFStringCopyUTF8(key);

    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    const auto pendingApp = s_Pending.find(app);
    if (pendingApp != s_Pending.end())
    {
        const auto pending = pendingApp->second.find(name);
        if (pending != pendingApp->second.end())
            return pending->second.remove ? nullptr : CFStringCreateWithUTF8(pending->second.value);
    }

    rapidjson::Document document;
    ReadFile(PreferencesFile(app), document);
    const auto member = document.FindMember(name.c_str());
    if (member == document.MemberEnd() || !member->value.IsString())
        return nullptr;
    return CFStringCreateWithUTF8(std::string(member->value.GetString(), member->value.GetStringLength()));
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    PendingValue& pending = s_Pending[CFStringCopyUTF8(applicationID)][CFStringCopyUTF8(key)];
    pending.remove = value == nullptr;
    pending.value = value != nullptr ? CFStringCopyUTF8(static_cast<CFStringRef>(value)) : std::string();
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID)
{
    if (applicationID == nullptr)
        return false;
    const std::string app = CFStringCopyUTF8(applicationID);

    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    const std::string path = PreferencesFile(app);
    if (path.empty())
        return false;
    const auto pendingApp = s_Pending.find(app);
    if (pendingApp == s_Pending.end() || pendingApp->second.empty())
        return true;

    // Apply the changes over what is stored now, so other keys written since are kept.
    rapidjson::Document document;
    ReadFile(path, document);
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    for (const auto& entry : pendingApp->second)
    {
        document.RemoveMember(entry.first.c_str());
        if (!entry.second.remove)
        {
            rapidjson::Value name(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()), allocator);
            rapidjson::Value value(entry.second.value.c_str(),
                                   static_cast<rapidjson::SizeType>(entry.second.value.size()), allocator);
            document.AddMember(name, value, allocator);
        }
    }

    if (!CreateFolders(PreferencesFolder()) || !WriteFile(path, document))
        return false;
    s_Pending.erase(pendingApp);
    return true;
}
