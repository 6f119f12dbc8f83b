/*
 * The constructor records the variable's earlier state and the destructor puts it back, so
 * overlapping guards on one name must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <string>

/// Sets an environment variable for one scope (null unsets it) and restores it afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_HadOld = old != nullptr;
        // Copied before the change below, since setenv or unsetenv may invalidate the text getenv
        // returned.
        if (m_HadOld)
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_HadOld)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_Name;
    // Tells an unset variable from one set to an empty string; m_Old is empty for both.
    bool m_HadOld;
    std::string m_Old;
};
