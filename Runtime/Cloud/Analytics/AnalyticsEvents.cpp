/*
 * Builds the JSON of each event in its constructor. The base class writes "type" and "ts" first,
 * then the derived constructor adds its own members through m_Root, so the order of the calls is
 * the order in the text.
 */
#include "Runtime/Cloud/Analytics/AnalyticsEvents.h"

namespace OrvelEngine
{
namespace Analytics
{
AnalyticsEvent::AnalyticsEvent(const char* typeName, CloudEventFlags flags, uint64_t timeStamp)
    : m_Root(*this), m_Flags(flags)
{
    // The base JsonDocument is built before m_Root, so the view already points at a live document
    // here.
    m_Document.SetObject();
    m_Root.AddKeyValue("type", typeName);
    m_Root.AddKeyValue("ts", timeStamp);
}

AppStartEvent::AppStartEvent(uint64_t timeStamp)
    : AnalyticsEvent("appStart", kCloudEventDispatchImmediately, timeStamp)
{
}

AppRunningEvent::AppRunningEvent(uint64_t timeStamp, uint32_t duration, uint32_t keyPresses, uint32_t clicks)
    : AnalyticsEvent("appRunning", kCloudEventFlagNone, timeStamp)
{
    // Zero counts are left out while the duration is always written: 3 clicks, no keys and
    // duration 60 add "clicks":3,"duration":60.
    if (clicks != 0)
        m_Root.AddKeyValue("clicks", clicks);
    if (keyPresses != 0)
        m_Root.AddKeyValue("keys", keyPresses);
    m_Root.AddKeyValue("duration", duration);
}

TransactionEvent::TransactionEvent(uint64_t timeStamp, const std::string& productId, double amount,
                                   const std::string& currency, const std::string& receiptData,
                                   const std::string& signature, uint64_t transactionId)
    : AnalyticsEvent("transaction", kCloudEventDispatchImmediately, timeStamp)
{
    m_Root.AddKeyValue("productid", productId);
    m_Root.AddKeyValue("amount", amount);
    m_Root.AddKeyValue("currency", currency);
    m_Root.AddKeyValue("transactionid", transactionId);
    if (receiptData.empty() && signature.empty())
        return;
    // Made from this event's document, so its strings lie in the same allocator and stay valid
    // when AddMember moves the value in.
    JsonObject receipt(*this);
    receipt.SetObject();
    if (!receiptData.empty())
        receipt.AddKeyValue("data", receiptData);
    if (!signature.empty())
        receipt.AddKeyValue("signature", signature);
    m_Root.AddMember("receipt", receipt);
}

UserInfoEvent::UserInfoEvent(uint64_t timeStamp)
    : AnalyticsEvent("userInfo", kCloudEventArchiveImmediately, timeStamp)
{
}
}
}
