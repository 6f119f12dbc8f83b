#include "Runtime/Serialize/StdConverters.h"

#include <atomic>

namespace
{
template<class Stored>
void RegisterConvertersFrom(const char* storedType)
{
#define STD_CONVERTER_TYPE(type, name, stored) \
    SafeBinaryRead::RegisterConverter(storedType, name, &StdTemplateConversionFunction<Stored, type>);
#include "Runtime/Serialize/StdConverterTypes.inc"
#undef STD_CONVERTER_TYPE
}

/// How many users (persistent managers, readers set up by hand) asked for the
/// table and have not let go of it yet.
std::atomic<int> gStdConverterUsers{0};
}

void InitializeStdConverters()
{
    gStdConverterUsers.fetch_add(1);
    SafeBinaryRead::RegisterConverter("float", "double", &StdTemplateConversionFunction<float, double>);
    SafeBinaryRead::RegisterConverter("double", "float", &StdTemplateConversionFunction<double, float>);
    SafeBinaryRead::RegisterConverter("int", "float", &StdTemplateConversionFunction<int32_t, float>);
#define STD_CONVERTER_TYPE(type, name, stored) \
    if constexpr (stored)                      \
        RegisterConvertersFrom<type>(name);
#include "Runtime/Serialize/StdConverterTypes.inc"
#undef STD_CONVERTER_TYPE
}

void CleanupStdConverters()
{
    // A manager made and destroyed beside another (a test's over the
    // player's) leaves the table to the one still there.
    int users = gStdConverterUsers.load();
    while (users > 0 && !gStdConverterUsers.compare_exchange_weak(users, users - 1))
    {
    }
    if (users <= 1)
        SafeBinaryRead::CleanupConverterTable();
}
