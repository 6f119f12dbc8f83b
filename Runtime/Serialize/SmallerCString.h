#pragma once

#include <cstring>
#include <utility>

/// Orders C strings by their text (strcmp), not by address.
struct smaller_cstring
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

/// Orders pairs of C strings by strcmp on the first, then on the second.
struct smaller_cstring_pair
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        if (first != 0)
            return first < 0;
        return std::strcmp(a.second, b.second) < 0;
    }
};
