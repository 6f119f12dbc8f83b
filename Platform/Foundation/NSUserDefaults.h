#pragma once

// The standard user defaults over the file-backed preference domains. The
// search list, first hit wins: the argument domain ("-key value" pairs of the
// process arguments, strings, read-only), the application domain
// (HOME/Library/Preferences/<bundle identifier>.json), the global domain
// (HOME/Library/Preferences/.GlobalPreferences.json, read-only) and the
// registration domain (registerDefaults:, in memory only). Only synchronize
// writes the file.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NSObject
{
public:
    virtual ~NSObject() {}
};

/// A number with the one-character type code of the value it was made from.
class NSNumber : public NSObject
{
public:
    static std::shared_ptr<NSNumber> numberWithLongLong(int64_t value);
    static std::shared_ptr<NSNumber> numberWithFloat(float value);
    static std::shared_ptr<NSNumber> numberWithDouble(double value);
    static std::shared_ptr<NSNumber> numberWithBool(bool value);

    /// "q", "f", "d" or "c".
    const char* objCType() const { return m_Type; }
    int intValue() const;
    float floatValue() const;
    double doubleValue() const;
    int64_t longLongValue() const;

private:
    char m_Type[2] = {'q', '\0'};
    int64_t m_Integer = 0;
    double m_Real = 0.0;
};

class NSString : public NSObject
{
public:
    /// Null for a null pointer or text that is not valid UTF-8.
    static std::shared_ptr<NSString> stringWithUTF8String(const char* text);
    const char* UTF8String() const { return m_Text.c_str(); }

private:
    std::string m_Text;
};

typedef std::shared_ptr<const NSObject> NSObjectRef;
typedef std::map<std::string, NSObjectRef> NSDictionary;

class NSUserDefaults
{
public:
    static NSUserDefaults& standardUserDefaults();

    /// The value of key in the merged view, or null.
    NSObjectRef valueForKey(const std::string& key) const;
    NSObjectRef objectForKey(const std::string& key) const { return valueForKey(key); }
    /// The application domain's setters.
    void setInteger(int64_t value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setBool(bool value, const std::string& key);
    /// Strings and numbers; null removes the key.
    void setObject(const NSObjectRef& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    /// All domains merged (earlier domains of the search list win).
    NSDictionary dictionaryRepresentation() const;
    /// Adds values to the registration domain (never written).
    void registerDefaults(const NSDictionary& defaults);
    /// Writes the application domain to its file.
    bool synchronize();

    /// The application domain's name: the bundle identifier, else the
    /// executable's file name.
    std::string ApplicationDomainName() const;

    /// Sets the process arguments the argument domain is made from.
    static void SetArguments(const std::vector<std::string>& arguments);
    /// Forgets the registration domain and the arguments (tests).
    static void ResetForTesting();

private:
    mutable std::mutex m_Mutex;
    NSDictionary m_Registration;
    std::vector<std::string> m_Arguments;
};
