/*
 * Stores each application's preferences as a JSON file under the home folder and holds unsaved
 * changes in memory. Setting a value only records it as pending; reads lay the pending changes
 * over the file, which is parsed anew each time; synchronising merges them into the file and then
 * forgets them. The CF functions convert strings and value types around these store functions. One
 * mutex guards the pending changes, and the two path-based readers do not take it, so they can be
 * called while it is held.
 */
#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/PreferencesStore.h"

#include "Platform/CoreFoundation/CFStringUTF8.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A removal has to be recorded explicitly: a key missing from the pending map means "unchanged",
// and the file's value would show through.
struct PendingValue
{
    bool remove;
    PreferenceValue value;
};

// Not recursive: code that holds it must not call CopyPreferenceDomain, CopyPreferenceValue,
// SetPreferenceValue or SynchronizePreferences.
std::mutex s_PreferencesMutex;
// Changes not yet synchronised, by application identifier, then key.
std::map<std::string, std::map<std::string, PendingValue>> s_Pending;

// Gives an empty path when there is no home folder, the identifier is empty, or it contains a
// slash, which would name a file in another folder. Reading an empty path finds no values;
// synchronising it fails.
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
    // Set before anything can fail, so each early return leaves an object whose members can be
    // walked.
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

    // Parsed into a document of its own and swapped in only when whole, so a malformed file leaves
    // nothing half-read. The swap exchanges the allocators too, which keeps the values' memory
    // alive after parsed is gone.
    rapidjson::Document parsed;
    parsed.Parse(text.c_str(), text.size());
    if (!parsed.HasParseError() && parsed.IsObject())
        document.Swap(parsed);
}

bool CreateFolders(const std::string& path)
{
    // Starts at index 1 to skip the leading slash: "/home/u/Library" makes "/home", "/home/u" and
    // then the full path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        // An existing entry is accepted here even if it is a plain file; the closing stat makes
        // sure the full path is a folder.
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

    // The temporary file sits beside the target so that rename stays within one file system and
    // replaces the target in one step: a reader sees the old content or the new, not a part. The
    // process id keeps two processes from writing the same temporary file.
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const size_t size = buffer.GetSize();
    const bool written = std::fwrite(buffer.GetString(), 1, size, file) == size;
    // Buffered data may reach the disk only at fclose, so a write error can first show up here.
    // The close is done even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Integers are tested before numbers in general, because IsNumber holds for both: 5 becomes an
// integer, 5.0 a double, and a whole number above the signed 64-bit range a double. Null, arrays
// and objects are refused, leaving value untouched.
bool ToPreferenceValue(const rapidjson::Value& json, PreferenceValue& value)
{
    if (json.IsString())
        value = PreferenceValue::String(std::string(json.GetString(), json.GetStringLength()));
    else if (json.IsBool())
        value = PreferenceValue::Bool(json.GetBool());
    else if (json.IsInt64())
        value = PreferenceValue::Integer(json.GetInt64());
    else if (json.IsNumber())
        value = PreferenceValue::Double(json.GetDouble());
    else
        return false;
    return true;
}

// JSON has a single kind of real number, so an 'f' value comes back from the file as 'd'. Text is
// copied into the allocator and does not depend on value staying alive.
rapidjson::Value ToJSON(const PreferenceValue& value, rapidjson::Document::AllocatorType& allocator)
{
    switch (value.type)
    {
        case 'c': return rapidjson::Value(value.integer != 0);
        case 'q': return rapidjson::Value(static_cast<int64_t>(value.integer));
        case 'f':
        case 'd': return rapidjson::Value(value.real);
        default:
            return rapidjson::Value(value.text.c_str(), static_cast<rapidjson::SizeType>(value.text.size()), allocator);
    }
}

// The stored domain with the pending changes; the caller holds the mutex.
PreferenceDomain CopyDomainLocked(const std::string& app)
{
    // The file is read first and the changes applied on top, so a pending value or removal
    // overrides what is stored.
    PreferenceDomain domain = ReadPreferenceFile(PreferencesFile(app));
    const auto pendingApp = s_Pending.find(app);
    if (pendingApp != s_Pending.end())
    {
        for (const auto& entry : pendingApp->second)
        {
            if (entry.second.remove)
                domain.erase(entry.first);
            else
                domain[entry.first] = entry.second.value;
        }
    }
    return domain;
}
}

// The type letters used throughout are 's' for text, 'q' for a 64-bit integer, 'f' and 'd' for
// reals and 'c' for a boolean. The numeric kinds fill both integer and real, so either can be read
// without a conversion.
PreferenceValue PreferenceValue::String(const std::string& text)
{
    PreferenceValue value;
    value.type = 's';
    value.text = text;
    return value;
}

PreferenceValue PreferenceValue::Integer(int64_t integer)
{
    PreferenceValue value;
    value.type = 'q';
    value.integer = integer;
    // A double holds whole numbers exactly up to 2^53; beyond that this reading may be rounded.
    value.real = (double)integer;
    return value;
}

namespace
{
/// The integer reading of a real value: truncated toward zero, saturated at
/// the 64-bit limits, 0 for NaN (a plain cast of such values is undefined).
int64_t TruncateToInteger(double real)
{
    // NaN is the one value that differs from itself.
    if (real != real)
        return 0;
    // The literal rounds to 2^63 as a double, the first value that no longer fits, so the
    // comparison must include equality.
    if (real >= 9223372036854775807.0)
        return INT64_MAX;
    if (real <= -9223372036854775808.0)
        return INT64_MIN;
    return (int64_t)real;
}
}

PreferenceValue PreferenceValue::Float(float real)
{
    // Goes through Double so that the integer reading is filled in as well; 2.9 reads as 2.
    PreferenceValue value = Double(real);
    value.type = 'f';
    return value;
}

PreferenceValue PreferenceValue::Double(double real)
{
    PreferenceValue value;
    value.type = 'd';
    value.real = real;
    value.integer = TruncateToInteger(real);
    return value;
}

PreferenceValue PreferenceValue::Bool(bool flag)
{
    PreferenceValue value;
    value.type = 'c';
    value.integer = flag ? 1 : 0;
    value.real = value.integer;
    return value;
}

std::string PreferencesFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return std::string(home) + "/Library/Preferences";
}

PreferenceDomain ReadPreferenceFile(const std::string& path)
{
    PreferenceDomain domain;
    rapidjson::Document document;
    ReadFile(path, document);
    // Members of unsupported types are left out. For a repeated name the last supported member
    // wins, since each one overwrites the entry before it.
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        PreferenceValue value;
        if (ToPreferenceValue(member->value, value))
            domain[std::string(member->name.GetString(), member->name.GetStringLength())] = value;
    }
    return domain;
}

PreferenceDomain CopyPreferenceDomain(const std::string& applicationID)
{
    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    return CopyDomainLocked(applicationID);
}

bool ReadPreferenceFileValue(const std::string& path, const std::string& key, PreferenceValue& value)
{
    rapidjson::Document document;
    ReadFile(path, document);
    // The last member of the name counts, as when the whole file is read.
    bool found = false;
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        // Lengths are compared first, so memcmp stays within both strings and names with embedded
        // zero bytes still match correctly.
        if (member->name.GetStringLength() != key.size() || std::memcmp(member->name.GetString(), key.data(), key.size()) != 0)
            continue;
        PreferenceValue candidate;
        if (ToPreferenceValue(member->value, candidate))
        {
            value = candidate;
            found = true;
        }
    }
    return found;
}

// A pending removal hides the file's value, a pending value is returned without opening the file,
// and only a key with no pending change is read from disk. value is left alone when the result is
// false.
bool CopyPreferenceValue(const std::string& applicationID, const std::string& key, PreferenceValue& value)
{
    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    const auto pendingApp = s_Pending.find(applicationID);
    if (pendingApp != s_Pending.end())
    {
        const auto pending = pendingApp->second.find(key);
        if (pending != pendingApp->second.end())
        {
            if (pending->second.remove)
                return false;
            value = pending->second.value;
            return true;
        }
    }
    return ReadPreferenceFileValue(PreferencesFile(applicationID), key, value);
}

// A null value records a removal. Nothing reaches the disk until SynchronizePreferences, and a
// second change to the same key replaces the first.
void SetPreferenceValue(const std::string& applicationID, const std::string& key, const PreferenceValue* value)
{
    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    PendingValue& pending = s_Pending[applicationID][key];
    pending.remove = value == nullptr;
    pending.value = value != nullptr ? *value : PreferenceValue();
}

bool SynchronizePreferences(const std::string& app)
{
    std::lock_guard<std::mutex> lock(s_PreferencesMutex);
    const std::string path = PreferencesFile(app);
    if (path.empty())
        return false;
    // With nothing pending this succeeds without reading or creating a file.
    const auto pendingApp = s_Pending.find(app);
    if (pendingApp == s_Pending.end() || pendingApp->second.empty())
        return true;

    // Apply the changes over what is stored now, so other keys written since are kept.
    rapidjson::Document document;
    ReadFile(path, document);
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    for (const auto& entry : pendingApp->second)
    {
        // AddMember does not look for an existing name and would append a second member, so the
        // old one is taken out first. For a removal this is the whole step.
        document.RemoveMember(entry.first.c_str());
        if (!entry.second.remove)
        {
            rapidjson::Value name(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()), allocator);
            document.AddMember(name, ToJSON(entry.second.value, allocator), allocator);
        }
    }

    // On failure the pending changes are kept: reads still see them, and a later call can try
    // again.
    if (!CreateFolders(PreferencesFolder()) || !WriteFile(path, document))
        return false;
    s_Pending.erase(pendingApp);
    return true;
}

// Returns text values only: a stored number or boolean gives null, just like a missing key. The
// caller owns the returned string.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return nullptr;
    PreferenceValue value;
    if (!CopyPreferenceValue(CFStringCopyUTF8(applicationID), CFStringCopyUTF8(key), value) || value.type != 's')
        return nullptr;
    return CFStringCreateWithUTF8(value.text);
}

// Text must be a complete number: "42" gives 42, while "42x", an empty string and " 42" are
// invalid and give 0. The flag tells a stored 0 from a missing or invalid value, and its pointer
// may be null.
CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat)
{
    bool valid = false;
    CFIndex result = 0;
    if (key != nullptr && applicationID != nullptr)
    {
        PreferenceValue value;
        if (CopyPreferenceValue(CFStringCopyUTF8(applicationID), CFStringCopyUTF8(key), value))
        {
            if (value.type == 's')
            {
                // A whole decimal number, nothing before or after it, within range.
                const char* text = value.text.c_str();
                char* end = nullptr;
                // strtoll sets errno on overflow but does not clear it on success, so an old error
                // would otherwise make a good number look invalid.
                errno = 0;
                const long long number = std::strtoll(text, &end, 10);
                // end equals text when no digits were read, and points before the terminator when
                // something follows them.
                valid = end != text && *end == '\0' && errno == 0 && text[0] != ' ';
                result = valid ? (CFIndex)number : 0;
            }
            else
            {
                // A value that is not text always counts as valid: 2.9 reads as 2 and true as 1.
                valid = true;
                result = (CFIndex)value.integer;
            }
        }
    }
    if (keyExistsAndHasValidFormat != nullptr)
        *keyExistsAndHasValidFormat = valid;
    return result;
}

// value must be a string reference, as it is cast to one, so whatever is set here is stored as
// text. A null value removes the key.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    if (key == nullptr || applicationID == nullptr)
        return;
    if (value == nullptr)
    {
        SetPreferenceValue(CFStringCopyUTF8(applicationID), CFStringCopyUTF8(key), nullptr);
        return;
    }
    const PreferenceValue text = PreferenceValue::String(CFStringCopyUTF8(static_cast<CFStringRef>(value)));
    SetPreferenceValue(CFStringCopyUTF8(applicationID), CFStringCopyUTF8(key), &text);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID)
{
    if (applicationID == nullptr)
        return false;
    return SynchronizePreferences(CFStringCopyUTF8(applicationID));
}

Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat)
{
    Boolean valid = false;
    // The integer reading is tried first, so "2", 2 and true all give true, while a stored 0.5
    // truncates to 0 and gives false.
    const CFIndex number = CFPreferencesGetAppIntegerValue(key, applicationID, &valid);
    bool result = valid && number != 0;
    if (!valid && key != nullptr && applicationID != nullptr)
    {
        PreferenceValue value;
        if (CopyPreferenceValue(CFStringCopyUTF8(applicationID), CFStringCopyUTF8(key), value) && value.type == 's')
        {
            // Text that is not a number may still be one of four words in any letter case: "Yes"
            // is valid and true, "NO" valid and false, and "on" is invalid.
            std::string text = value.text;
            for (char& c : text)
                c = (char)std::tolower((unsigned char)c);
            valid = text == "true" || text == "yes" || text == "false" || text == "no";
            result = text == "true" || text == "yes";
        }
    }
    if (keyExistsAndHasValidFormat != nullptr)
        *keyExistsAndHasValidFormat = valid;
    return valid && result;
}
