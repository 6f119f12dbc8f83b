#pragma once

// The serialized records of a compute shader: variants, kernels, their
// resources and constant buffers. A name is an interned property name (a
// 32-bit index, -1 while unset) and is stored in files as its text. The
// graphics device fills these records from a program's reflection too.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace computeshader
{
/// Transfers an interned name as a "FastPropertyName" node holding its text;
/// a reader interns the text only when it was read.
struct SerializedName
{
    int32_t* index;

    static const char* GetTypeString() { return "FastPropertyName"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // A marker no name can have: a field missing from the file leaves it in place.
        static const char kUnread[] = "\x01";
        std::string text;
        if constexpr (TransferFunction::IsReading())
            text = kUnread;
        else
        {
            Lumora::FastPropertyName name;
            name.index = *index;
            text = name.GetName();
        }
        transfer.Transfer(text, "name");
        if constexpr (TransferFunction::IsReading())
        {
            if (text != kUnread)
            {
                Lumora::FastPropertyName name;
                name.Init(text.c_str());
                *index = name.index;
            }
        }
    }
};

template<class TransferFunction>
void TransferName(TransferFunction& transfer, int32_t& index, const char* fieldName)
{
    SerializedName name{&index};
    transfer.Transfer(name, fieldName);
}
}

/// One uniform of a program, or one value of a constant buffer.
struct ComputeShaderParam
{
    int32_t name = -1;
    ShaderParamType type = (ShaderParamType)0; ///< 0 float, 1 int, otherwise unsigned int
    int32_t offset = 0;                        ///< byte offset in its constant buffer, or the uniform's location
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        computeshader::TransferName(transfer, name, "name");
        int32_t typeValue = (int32_t)type;
        transfer.Transfer(typeValue, "type");
        type = (ShaderParamType)typeValue;
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

/// A slot of a kernel: a constant buffer, texture or buffer with its bind point.
struct ComputeShaderResource
{
    int32_t name = -1;
    int32_t generatedName = -1; ///< stored and written back, not interpreted here
    int32_t bindPoint = 0;
    ComputeBufferCounter counter = {0, 0};

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        computeshader::TransferName(transfer, name, "name");
        computeshader::TransferName(transfer, generatedName, "generatedName");
        transfer.Transfer(bindPoint, "bindPoint");
        transfer.Transfer(counter, "counter");
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0; ///< a built-in sampler state, interpreted by the device
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderCB
{
    int32_t name = -1;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        computeshader::TransferName(transfer, name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

/// One entry point: its name, resource lists and compiled code.
struct ComputeShaderKernel
{
    int32_t name = -1;
    std::vector<ComputeShaderResource> cbs, textures, inBuffers, outBuffers;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    dynamic_array<uint8_t> code{kMemDynamicArray};

    ComputeShaderKernel() = default;
    /// The copy's code lives under the source code's memory label.
    ComputeShaderKernel(const ComputeShaderKernel& other)
        : name(other.name), cbs(other.cbs), textures(other.textures), inBuffers(other.inBuffers),
          outBuffers(other.outBuffers), builtinSamplers(other.builtinSamplers), code(MemLabel(other.code.get_memory_label()))
    {
        code.assign(other.code.begin(), other.code.end());
    }
    ComputeShaderKernel& operator=(const ComputeShaderKernel& other)
    {
        if (this != &other)
        {
            name = other.name;
            cbs = other.cbs;
            textures = other.textures;
            inBuffers = other.inBuffers;
            outBuffers = other.outBuffers;
            builtinSamplers = other.builtinSamplers;
            code.assign(other.code.begin(), other.code.end());
        }
        return *this;
    }

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        computeshader::TransferName(transfer, name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code", kHiddenFieldFlag);
        transfer.Align();
    }
};

/// One compiled form of the whole shader for a renderer and device level.
struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetRenderer, "targetRenderer");
        transfer.Transfer(targetLevel, "targetLevel");
        transfer.Transfer(kernels, "kernels");
        transfer.Transfer(constantBuffers, "constantBuffers");
        transfer.Transfer(resourcesResolved, "resourcesResolved");
        transfer.Align();
    }
};
