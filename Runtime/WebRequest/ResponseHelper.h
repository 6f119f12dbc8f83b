#pragma once

#include <cstdint>

#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/WebError.h"

/// The status code of one HTTP exchange and its classification.
class StatusHelper
{
public:
    StatusHelper() : m_StatusCode(0) {}
    virtual ~StatusHelper() {}
    virtual long long GetStatusCode() const { return m_StatusCode; }
    virtual int SetStatusCode(long long code)
    {
        m_StatusCode = code;
        return 0;
    }
    /// 400 and above.
    virtual bool IsError() const { return m_StatusCode >= HttpHelper::kFirstErrorCode; }
    /// Anything but a redirect (300..307 without 304 and 306), 100 and 101.
    virtual bool IsComplete() const
    {
        return !HttpHelper::IsRedirectCode(m_StatusCode) && m_StatusCode != 100 && m_StatusCode != 101;
    }
    virtual bool IsRedirect() const { return HttpHelper::IsRedirectCode(m_StatusCode); }

private:
    long long m_StatusCode;
};

/// One HTTP exchange: its status and its response headers.
struct ResponseHelper
{
    StatusHelper status;
    HeaderHelper headers;
};

/// Counts followed redirects against a limit (0: no limit).
class RedirectHelper
{
public:
    RedirectHelper() : m_Limit(32), m_Count(0) {}

    WebError SetRedirectLimit(uint32_t limit)
    {
        if (m_Count > limit)
            return kWebErrorRedirectLimitInvalid;
        m_Limit = limit;
        return kWebErrorOK;
    }
    uint32_t GetRedirectLimit() const { return m_Limit; }
    uint32_t GetRedirectsRemaining() const
    {
        if (m_Limit == 0)
            return 0xFFFFFFFFu;
        return m_Count > m_Limit ? 0 : m_Limit - m_Count;
    }
    uint32_t GetRedirectCount() const { return m_Count; }
    WebError OnRedirect(long long code)
    {
        if (!HttpHelper::IsRedirectCode(code))
            return kWebErrorOK;
        ++m_Count;
        if (m_Limit != 0 && m_Count > m_Limit)
            return kWebErrorTooManyRedirects;
        return kWebErrorOK;
    }

private:
    uint32_t m_Limit;
    uint32_t m_Count;
};
