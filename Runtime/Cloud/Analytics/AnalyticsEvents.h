/*
 * Each event owns its JSON document, a view on the root and the flags for its container. Callers
 * build one, read GetFlags and take the text from ToJsonString.
 */
#pragma once

// The standard analytics events as JSON objects, their members in the order
// they were added.

#include <string>

#include "Runtime/Cloud/Analytics/JsonObject.h"
#include "Runtime/Cloud/CloudEventFlags.h"

namespace OrvelEngine
{
namespace Analytics
{
class AnalyticsEvent : public JsonDocument
{
public:
    AnalyticsEvent(const char* typeName, CloudEventFlags flags, uint64_t timeStamp);
    virtual ~AnalyticsEvent() {}

    virtual void ToJsonString(std::string& out) const { m_Root.ToJsonString(out); }
    CloudEventFlags GetFlags() const { return m_Flags; }

protected:
    // Points into this object's own m_Document; the deleted copy operations of JsonDocument keep
    // it from pointing into another event.
    JsonBaseObject m_Root;
    CloudEventFlags m_Flags;
};

class AppStartEvent : public AnalyticsEvent
{
public:
    explicit AppStartEvent(uint64_t timeStamp);
};

class AppRunningEvent : public AnalyticsEvent
{
public:
    // The three counts share one type, so swapped arguments still compile; the order here differs
    // from that in the JSON.
    AppRunningEvent(uint64_t timeStamp, uint32_t duration, uint32_t keyPresses, uint32_t clicks);
};

class TransactionEvent : public AnalyticsEvent
{
public:
    TransactionEvent(uint64_t timeStamp, const std::string& productId, double amount, const std::string& currency,
                     const std::string& receiptData, const std::string& signature, uint64_t transactionId);
};

// Starts with only the type and time stamp; a value that is not set has no member in the text.
class UserInfoEvent : public AnalyticsEvent
{
public:
    explicit UserInfoEvent(uint64_t timeStamp);

    /// False when the value was set before (the first one stays).
    bool SetCustomUserId(const std::string& userId) { return m_Root.AddKeyValue("custom_userid", userId); }
    bool SetUserGender(const std::string& gender) { return m_Root.AddKeyValue("sex", gender); }
    bool SetUserBirthYear(uint32_t birthYear) { return m_Root.AddKeyValue("birth_year", birthYear); }
};
}
}
