/*
 * Reads and writes user settings through a layered search list. Stored preferences pass through
 * ToObject on the way out and ToValue on the way in, while registered defaults and command-line
 * arguments live in the shared NSUserDefaults instance under its mutex. valueForKey looks from the
 * strongest layer down and stops at the first hit; dictionaryRepresentation merges from the
 * weakest up, so both must keep the same precedence. Setters touch only the application domain,
 * and synchronize passes that domain on to be saved.
 */
#include "Platform/Foundation/NSUserDefaults.h"

#include "Platform/CoreFoundation/PreferencesStore.h"
#include "Platform/Foundation/NSBundle.h"

#include <cmath>

namespace
{
// Decodes each sequence by hand: the lead byte gives the number of continuation bytes and the
// first bits, and each continuation byte adds six more. For E2 82 AC the code point grows from 0x2
// to 0x82 to 0x20AC.
bool IsValidUTF8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = (unsigned char)text[i];
        int extra;
        uint32_t codePoint;
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { extra = 1; codePoint = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; codePoint = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; codePoint = c & 0x07; }
        else return false;
        // The last continuation byte would lie at i + extra, so a sequence cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = (unsigned char)text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Smallest code point that needs each length, indexed by extra. C1 81 decodes to 0x41,
        // below 0x80, and is refused as overlong; surrogates and values above 0x10FFFF are refused
        // too.
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The type letters are the ones NSNumber reports, so a number keeps its kind through ToValue and
// back. Any other letter is treated as text, which gives null when it is not valid UTF-8.
NSObjectRef ToObject(const PreferenceValue& value)
{
    switch (value.type)
    {
        case 'q': return NSNumber::numberWithLongLong(value.integer);
        case 'f': return NSNumber::numberWithFloat((float)value.real);
        case 'd': return NSNumber::numberWithDouble(value.real);
        case 'c': return NSNumber::numberWithBool(value.integer != 0);
        default: return NSString::stringWithUTF8String(value.text.c_str());
    }
}

// Returns false and leaves value alone when the object is neither a string nor a number, a null
// object included.
bool ToValue(const NSObjectRef& object, PreferenceValue& value)
{
    if (const NSString* text = dynamic_cast<const NSString*>(object.get()))
    {
        value = PreferenceValue::String(text->UTF8String());
        return true;
    }
    const NSNumber* number = dynamic_cast<const NSNumber*>(object.get());
    if (number == nullptr)
        return false;
    switch (number->objCType()[0])
    {
        case 'f': value = PreferenceValue::Float(number->floatValue()); break;
        case 'd': value = PreferenceValue::Double(number->doubleValue()); break;
        case 'c': value = PreferenceValue::Bool(number->longLongValue() != 0); break;
        default: value = PreferenceValue::Integer(number->longLongValue()); break;
    }
    return true;
}

std::string GlobalDomainFile()
{
    const std::string folder = PreferencesFolder();
    return folder.empty() ? std::string() : folder + "/.GlobalPreferences.json";
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}

// Like the other factories, fills both the integer and the real member, so every getter works
// whatever the number was made from. A double holds integers exactly only up to 2^53, so larger
// ones may be rounded in m_Real.
std::shared_ptr<NSNumber> NSNumber::numberWithLongLong(int64_t value)
{
    auto number = std::make_shared<NSNumber>();
    number->m_Type[0] = 'q';
    number->m_Integer = value;
    number->m_Real = (double)value;
    return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithFloat(float value)
{
    auto number = std::make_shared<NSNumber>();
    number->m_Type[0] = 'f';
    number->m_Real = value;
    number->m_Integer = std::isfinite(value) ? (int64_t)value : 0;
    return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value)
{
    auto number = std::make_shared<NSNumber>();
    number->m_Type[0] = 'd';
    number->m_Real = value;
    // Converting an out-of-range double to an integer is undefined, so the bound stays just under
    // 2^63, about 9.223e18. For 1e19 the integer view is 0 while doubleValue still gives 1e19.
    number->m_Integer = std::isfinite(value) && std::fabs(value) < 9.2e18 ? (int64_t)value : 0;
    return number;
}

std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool value)
{
    auto number = std::make_shared<NSNumber>();
    number->m_Type[0] = 'c';
    number->m_Integer = value ? 1 : 0;
    number->m_Real = number->m_Integer;
    return number;
}

int NSNumber::intValue() const
{
    // Keeps the low 32 bits instead of clamping: 4294967297 (2^32 + 1) gives 1.
    return (int)(uint32_t)(uint64_t)m_Integer;
}

float NSNumber::floatValue() const
{
    return (float)m_Real;
}

double NSNumber::doubleValue() const
{
    return m_Real;
}

int64_t NSNumber::longLongValue() const
{
    return m_Integer;
}

std::shared_ptr<NSString> NSString::stringWithUTF8String(const char* text)
{
    if (text == nullptr || !IsValidUTF8(text))
        return nullptr;
    auto string = std::make_shared<NSString>();
    string->m_Text = text;
    return string;
}

NSUserDefaults& NSUserDefaults::standardUserDefaults()
{
    static NSUserDefaults defaults;
    return defaults;
}

std::string NSUserDefaults::ApplicationDomainName() const
{
    const std::string identifier = MainBundle::Identifier();
    if (!identifier.empty())
        return identifier;
    // Without an identifier, an executable at /opt/game/player gives the domain name "player".
    return FileNameOf(MainBundle::ExecutablePath());
}

namespace
{
/// Calls f(name, value) for every "-name value" pair of the command line, in
/// order, for values that are valid UTF-8 (a pair with an invalid value is
/// still consumed).
template<class F>
void ForEachArgumentPair(const std::vector<std::string>& arguments, F f)
{
    // Stops one short of the end, as a last argument has no value to follow it. A lone "-" or a
    // word without a dash is skipped by itself.
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        if (NSObjectRef value = NSString::stringWithUTF8String(arguments[i + 1].c_str()))
            f(argument, value);
        // Steps over the value, so it is never taken for a name: "-a -b c" gives the single pair a
        // = "-b", and "c" is then passed over.
        ++i;
    }
}
}

NSDictionary NSUserDefaults::dictionaryRepresentation() const
{
    NSDictionary merged;
    {
        // Held only for the copy, so the preference files are read without blocking other users of
        // the instance. The arguments are read under a second lock below.
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Later domains of the search list first, so earlier ones overwrite them.
        merged = m_Registration;
    }
    for (const auto& entry : ReadPreferenceFile(GlobalDomainFile()))
        merged[entry.first] = ToObject(entry.second);
    for (const auto& entry : CopyPreferenceDomain(ApplicationDomainName()))
        merged[entry.first] = ToObject(entry.second);
    std::lock_guard<std::mutex> lock(m_Mutex);
    ForEachArgumentPair(m_Arguments, [&merged](const std::string& argument, const NSObjectRef& value) {
        // Drops the dash, so that "-volume" lands under "volume". A repeated name overwrites the
        // earlier value, which matches valueForKey.
        merged[argument.substr(1)] = value;
    });
    return merged;
}

NSObjectRef NSUserDefaults::valueForKey(const std::string& key) const
{
    // The search list from its first domain on, one key at a time: the
    // command line (its last "-key value" pair), the application, the global
    // domain, the registered defaults.
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        NSObjectRef argument;
        ForEachArgumentPair(m_Arguments, [&argument, &key](const std::string& name, const NSObjectRef& value) {
            // Compares from the second character to leave out the dash; names have at least two
            // characters here, so position 1 exists.
            if (name.compare(1, std::string::npos, key) == 0)
                argument = value;
        });
        if (argument)
            return argument;
    }
    PreferenceValue value;
    // The short-circuit sets the precedence: the global file is consulted only when the
    // application domain lacks the key.
    if (CopyPreferenceValue(ApplicationDomainName(), key, value) || ReadPreferenceFileValue(GlobalDomainFile(), key, value))
        return ToObject(value);
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto registered = m_Registration.find(key);
    return registered == m_Registration.end() ? nullptr : registered->second;
}

void NSUserDefaults::setInteger(int64_t value, const std::string& key)
{
    setObject(NSNumber::numberWithLongLong(value), key);
}

void NSUserDefaults::setFloat(float value, const std::string& key)
{
    setObject(NSNumber::numberWithFloat(value), key);
}

void NSUserDefaults::setBool(bool value, const std::string& key)
{
    setObject(NSNumber::numberWithBool(value), key);
}

void NSUserDefaults::setObject(const NSObjectRef& object, const std::string& key)
{
    PreferenceValue value;
    // An object of a kind that cannot be stored acts like null: the key's old value is removed,
    // not kept.
    if (object == nullptr || !ToValue(object, value))
    {
        removeObjectForKey(key);
        return;
    }
    SetPreferenceValue(ApplicationDomainName(), key, &value);
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    SetPreferenceValue(ApplicationDomainName(), key, nullptr);
}

void NSUserDefaults::registerDefaults(const NSDictionary& defaults)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Merges into what is registered already: a repeated key takes the new value, and other keys
    // stay.
    for (const auto& entry : defaults)
        m_Registration[entry.first] = entry.second;
}

bool NSUserDefaults::synchronize()
{
    return SynchronizePreferences(ApplicationDomainName());
}

void NSUserDefaults::SetArguments(const std::vector<std::string>& arguments)
{
    NSUserDefaults& defaults = standardUserDefaults();
    std::lock_guard<std::mutex> lock(defaults.m_Mutex);
    defaults.m_Arguments = arguments;
}

void NSUserDefaults::ResetForTesting()
{
    // The stored preferences are not touched, only what the instance holds in memory.
    NSUserDefaults& defaults = standardUserDefaults();
    std::lock_guard<std::mutex> lock(defaults.m_Mutex);
    defaults.m_Arguments.clear();
    defaults.m_Registration.clear();
}
