#include "Runtime/Serialize/StdConverters.h"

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
}

void InitializeStdConverters()
{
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
    SafeBinaryRead::CleanupConverterTable();
}
