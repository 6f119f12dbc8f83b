/*
 * Joins two paths by looking at the last character of the base and the first of the name.
 */
#include "Runtime/Files/PathNameUtility.h"

std::string AppendPathName(const std::string& base, const std::string& name)
{
    if (base.empty())
        return name;
    if (name.empty())
        return base;
    std::string result;
    result.reserve(base.size() + name.size() + 1);
    result = base;
    bool baseHasSeparator = base.back() == '/';
    bool nameHasSeparator = name.front() == '/';
    // "a/" and "/b" give "a/b": the name is appended from its second character.
    if (baseHasSeparator && nameHasSeparator)
        result.append(name, 1, std::string::npos);
    else
    {
        if (!baseHasSeparator && !nameHasSeparator)
            result += '/';
        result += name;
    }
    return result;
}
