// Shader libraries and render pipelines of the Metal stand-in: a source's
// `vertex` and `fragment` functions with their execution descriptions, and
// pipelines checked against what the rasteriser can run.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalExecution.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// newLibraryWithSource looks for this mark in the raw text, because MetalCodeOnly would blank it
// along with the comment that holds it.
const char kMetalExecutionMark[] = "orvel-metal-standin:";

// One-shot message that SetNextLibraryMessage stores and the next newLibraryWithSource takes.
// There is a single slot, so setting a second message before a compile replaces the first. The
// mutex guards all the other fields.
struct MetalLibraryMessage
{
    std::mutex mutex;
    bool pending = false;
    // True lets the compile go on, so the message reaches the caller beside a library, as a
    // warning would. False makes the call return null.
    bool keepLibrary = false;
    std::string description, reason;
};

MetalLibraryMessage& NextLibraryMessage()
{
    // Allocated once and not deleted, so the mutex and strings stay usable while other static
    // objects are being destroyed.
    static MetalLibraryMessage* message = new MetalLibraryMessage();
    return *message;
}

// The caller gets an error it does not own. It lives until the thread's current autorelease pool
// drains or, outside any pool, until the thread ends; keeping it longer takes a retain.
NSError* MetalLibraryError(const std::string& description, const std::string& reason)
{
    return static_cast<NSError*>((new NSError(description, reason))->autorelease());
}

bool MetalIsIdentifierChar(char c)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold. Digits count too, so "4" passes as an identifier character even in first place.
    return std::isalnum((unsigned char)c) != 0 || c == '_';
}

// The source with comments and string literals blanked (newlines kept), so that
// keywords are found only in code.
std::string MetalCodeOnly(const std::string& source)
{
    // Characters are overwritten in place and none are removed, so an offset in the result is the
    // same offset in the source. newLibraryWithSource depends on this when it compares function
    // offsets with mark offsets found in the raw text.
    std::string code = source;
    size_t i = 0;
    while (i < code.size())
    {
        // compare() shortens the range at the end of the string, so a lone "/" as the last
        // character is simply unequal and needs no bounds check.
        if (code.compare(i, 2, "//") == 0)
        {
            while (i < code.size() && code[i] != '\n')
                code[i++] = ' ';
        }
        else if (code.compare(i, 2, "/*") == 0)
        {
            const size_t end = code.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? code.size() : end + 2;
            for (; i < stop; ++i)
                if (code[i] != '\n')
                    code[i] = ' ';
        }
        else if (code[i] == '"')
        {
            // A literal without a closing quote ends at the newline, so the lines below it are
            // still scanned as code.
            code[i++] = ' ';
            while (i < code.size() && code[i] != '"' && code[i] != '\n')
                code[i++] = ' ';
            if (i < code.size() && code[i] == '"')
                code[i++] = ' ';
        }
        else
            ++i;
    }
    return code;
}

struct MetalDeclaredFunction
{
    size_t at; // offset of the keyword
    std::string name;
    MTLFunctionType type;
    // Text after the mark, up to the end of its line, still unparsed.
    std::string executionWords;
    // 0 means undescribed, 1 means executionWords gets parsed, and more than 1 makes the whole
    // library fail.
    int executionLines = 0;
};

// `vertex` or `fragment`, a return type and a name followed by "(".
std::vector<MetalDeclaredFunction> MetalFindFunctions(const std::string& code)
{
    std::vector<MetalDeclaredFunction> functions;
    const struct
    {
        const char* keyword;
        MTLFunctionType type;
    } kKeywords[] = {{"vertex", MTLFunctionTypeVertex}, {"fragment", MTLFunctionTypeFragment}};
    for (size_t i = 0; i < code.size(); ++i)
    {
        // Matching starts only at the first character of an identifier, so the "vertex" inside
        // "myvertex" is not taken for the keyword.
        if ((i > 0 && MetalIsIdentifierChar(code[i - 1])) || !MetalIsIdentifierChar(code[i]))
            continue;
        for (const auto& keyword : kKeywords)
        {
            const size_t length = strlen(keyword.keyword);
            // The character after the keyword is checked as well, which rules out names such as
            // "vertexCount".
            if (code.compare(i, length, keyword.keyword) != 0 || (i + length < code.size() && MetalIsIdentifierChar(code[i + length])))
                continue;
            // Identifiers (qualified with "::") up to "("; the last one is the name.
            size_t at = i + length;
            std::string last;
            // Counting identifiers tells a declaration from another use of the word. "vertex VOut
            // vprog(" gives 2 with last = "vprog", while "vertex(" gives 0 and is passed over. A
            // qualified "fragment float4 ns::tint(" gives 3, and the name is "tint" without its
            // qualifier.
            int identifiers = 0;
            while (at < code.size())
            {
                const char c = code[at];
                if (std::isspace((unsigned char)c) != 0 || c == ':')
                    ++at;
                else if (MetalIsIdentifierChar(c))
                {
                    const size_t start = at;
                    while (at < code.size() && MetalIsIdentifierChar(code[at]))
                        ++at;
                    last = code.substr(start, at - start);
                    ++identifiers;
                }
                else
                    break;
            }
            if (at < code.size() && code[at] == '(' && identifiers >= 2)
                functions.push_back(MetalDeclaredFunction{i, last, keyword.type, std::string(), 0});
        }
    }
    return functions;
}

// Accepts plain decimal digits with the limit included, and writes *out only on success. Signs are
// refused, so a parsed value is not negative; MetalUsedAttributes relies on negative meaning "not
// read".
bool MetalParseNumber(const std::string& text, int limit, int* out)
{
    // Seven digits give at most 9999999, so the sum below cannot overflow an int. Leading zeros
    // count towards the seven.
    if (text.empty() || text.size() > 7)
        return false;
    int value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > limit)
        return false;
    *out = value;
    return true;
}
} // namespace

namespace MetalStandIn
{
void SetNextLibraryMessage(bool keepLibrary, const std::string& description, const std::string& reason)
{
    MetalLibraryMessage& message = NextLibraryMessage();
    // All four fields change under one lock, so a compile on another thread sees either the whole
    // message or none of it.
    std::lock_guard<std::mutex> lock(message.mutex);
    message.pending = true;
    message.keepLibrary = keepLibrary;
    message.description = description;
    message.reason = reason;
}

// The first word is the rule and the others are key=value pairs in any order. For a vertex
// function, "transform position=0 clip=64" gives kTransform with position 0 and clipOffset 64. On
// failure *problem says why and *out is left untouched.
bool ParseExecutionLine(const std::string& words, MTLFunctionType type, MetalExecution* out, std::string* problem)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < words.size())
    {
        while (at < words.size() && std::isspace((unsigned char)words[at]) != 0)
            ++at;
        const size_t start = at;
        while (at < words.size() && std::isspace((unsigned char)words[at]) == 0)
            ++at;
        if (at > start)
            tokens.push_back(words.substr(start, at - start));
    }
    if (tokens.empty())
    {
        *problem = "no rule";
        return false;
    }
    // Filled locally and copied to *out after the last check, so a line that fails halfway leaves
    // no partial result. The field pointers in keys point into this object.
    MetalExecution execution;
    const std::string& rule = tokens[0];
    struct Key
    {
        const char* name;
        int* field;
        bool attribute; // else a byte offset
        bool required;
    };
    // Six is the size of the largest rule, transform, and the lambda below does not check the
    // bound. A rule with a seventh key needs this array and seen enlarged together.
    Key keys[6];
    size_t keyCount = 0;
    auto key = [&keys, &keyCount](const char* name, int* field, bool attribute, bool required) {
        keys[keyCount++] = Key{name, field, attribute, required};
    };
    // The function type is part of the match, so "transform" on a fragment function ends as an
    // unknown rule.
    if (type == MTLFunctionTypeVertex && rule == "transform")
    {
        execution.rule = MetalExecution::kTransform;
        key("position", &execution.position, true, true);
        key("clip", &execution.clipOffset, false, true);
        key("world", &execution.worldOffset, false, false);
        key("normal", &execution.normal, true, false);
        // In this rule "color" is an attribute index, while in the fragment rules below the same
        // word is a byte offset. The flag decides which limits the value is checked against.
        key("color", &execution.color, true, false);
        key("texcoord", &execution.texcoord, true, false);
    }
    else if (type == MTLFunctionTypeFragment && rule == "constant")
    {
        execution.rule = MetalExecution::kConstantColor;
        key("color", &execution.colorOffset, false, true);
    }
    else if (type == MTLFunctionTypeFragment && rule == "vertexcolor")
        execution.rule = MetalExecution::kVertexColor;
    else if (type == MTLFunctionTypeFragment && rule == "texture")
    {
        execution.rule = MetalExecution::kTexture;
        key("color", &execution.colorOffset, false, false);
    }
    else if (type == MTLFunctionTypeFragment && (rule == "lambert" || rule == "texturelambert"))
    {
        execution.rule = rule == "lambert" ? MetalExecution::kLambert : MetalExecution::kTextureLambert;
        key("color", &execution.colorOffset, false, true);
        key("light", &execution.lightColorOffset, false, true);
        key("direction", &execution.lightDirectionOffset, false, true);
    }
    else
    {
        *problem = "unknown rule '" + rule + "' for a " + (type == MTLFunctionTypeVertex ? "vertex" : "fragment") + " function";
        return false;
    }
    // Runs parallel to keys: seen[k] records that keys[k] was given, which serves both the
    // duplicate test and the test for missing keys.
    bool seen[6] = {};
    for (size_t t = 1; t < tokens.size(); ++t)
    {
        // Without "=" the result is npos and the name becomes the whole word. A bare "color" can
        // therefore match a key, which is why npos is tested separately below.
        const size_t equals = tokens[t].find('=');
        const std::string name = tokens[t].substr(0, equals);
        size_t k = 0;
        while (k < keyCount && name != keys[k].name)
            ++k;
        if (equals == std::string::npos || k == keyCount)
        {
            *problem = "unknown word '" + tokens[t] + "'";
            return false;
        }
        if (seen[k])
        {
            *problem = "'" + name + "' given twice";
            return false;
        }
        int value = 0;
        const bool attribute = keys[k].attribute;
        // Attribute indices run from 0 to 30, byte offsets from 0 to 1048576 in steps of 4. So
        // "clip=64" passes, while "clip=66", "position=31" and the empty value of "clip=" are
        // refused.
        if (!MetalParseNumber(tokens[t].substr(equals + 1), attribute ? 30 : (1 << 20), &value) || (!attribute && value % 4 != 0))
        {
            *problem = "bad " + std::string(attribute ? "attribute index" : "byte offset") + " in '" + tokens[t] + "'";
            return false;
        }
        seen[k] = true;
        *keys[k].field = value;
    }
    // Missing optional keys are no error; their fields keep the value that MetalExecution starts
    // with.
    for (size_t k = 0; k < keyCount; ++k)
        if (keys[k].required && !seen[k])
        {
            *problem = std::string("'") + keys[k].name + "' missing";
            return false;
        }
    *out = execution;
    return true;
}
} // namespace MetalStandIn

// Returns a library owned by the caller, or null with the reason in *error. Success has to be
// judged by the returned pointer, since a message kept with keepLibrary sets *error beside a valid
// library.
MTLLibrary* MTLDevice::newLibraryWithSource(const char* source, NSError** error)
{
    // Gives the code below a valid place to write when the caller passes no error pointer, so
    // later steps need no null test.
    NSError* unused = nullptr;
    NSError** errorOut = error != nullptr ? error : &unused;
    *errorOut = nullptr;
    bool keepLibrary = true;
    {
        MetalLibraryMessage& message = NextLibraryMessage();
        std::lock_guard<std::mutex> lock(message.mutex);
        if (message.pending)
        {
            // The message is used up here even if the source then fails for another reason, in
            // which case the later error replaces it in *errorOut.
            message.pending = false;
            keepLibrary = message.keepLibrary;
            *errorOut = MetalLibraryError(message.description, message.reason);
        }
    }
    // Tested before the source, so a message that refuses the library wins even over a null
    // source.
    if (!keepLibrary)
        return nullptr;
    if (source == nullptr)
    {
        *errorOut = MetalLibraryError("Metal stand-in: no source", "");
        return nullptr;
    }
    const std::string text = source;
    // The cast is needed because char may be signed, which would make bytes from 0x80 up negative
    // and hide them from the comparison. Comments are checked too, so a UTF-8 "é" in one is
    // reported as byte 0xc3 with its offset.
    for (size_t i = 0; i < text.size(); ++i)
        if ((unsigned char)text[i] >= 0x80)
        {
            char reason[64];
            snprintf(reason, sizeof(reason), "byte 0x%02x at offset %zu", (unsigned)(unsigned char)text[i], i);
            *errorOut = MetalLibraryError("Metal stand-in: the source is not ASCII", reason);
            return nullptr;
        }
    std::vector<MetalDeclaredFunction> functions = MetalFindFunctions(MetalCodeOnly(text));
    if (functions.empty())
    {
        *errorOut = MetalLibraryError("Metal stand-in: no vertex or fragment function in the source", "");
        return nullptr;
    }
    // Names must be unique across both types, because newFunctionWithName looks up by name alone
    // and returns the first match.
    for (size_t i = 0; i < functions.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (functions[i].name == functions[j].name)
            {
                *errorOut = MetalLibraryError("Metal stand-in: function '" + functions[i].name + "' declared twice", "");
                return nullptr;
            }

    // Each execution line belongs to the first function declared after it.
    for (size_t at = text.find(kMetalExecutionMark); at != std::string::npos; at = text.find(kMetalExecutionMark, at + 1))
    {
        // rfind gives the newline before the mark, or npos on the first line, where the line
        // starts at 0.
        size_t lineStart = text.rfind('\n', at);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        std::string before = text.substr(lineStart, at - lineStart);
        while (!before.empty() && std::isspace((unsigned char)before.back()) != 0)
            before.pop_back();
        // The mark counts only when "//" stands before it with nothing but white space between.
        // Elsewhere, as in a string literal or after other comment words, it is ignored.
        if (before.size() < 2 || before.compare(before.size() - 2, 2, "//") != 0)
            continue;
        const size_t wordsStart = at + strlen(kMetalExecutionMark);
        // A mark on the last line may have no newline after it; the words then run to the end of
        // the text. A carriage return left at the end does no harm, as the parser splits on white
        // space.
        const size_t lineEnd = text.find('\n', wordsStart);
        const std::string words = text.substr(wordsStart, (lineEnd == std::string::npos ? text.size() : lineEnd) - wordsStart);
        MetalDeclaredFunction* owner = nullptr;
        // Picks the nearest keyword after the mark. With functions at offsets 120 and 400, a mark
        // at 60 belongs to the first and one at 300 to the second.
        for (MetalDeclaredFunction& function : functions)
            if (function.at > at && (owner == nullptr || function.at < owner->at))
                owner = &function;
        if (owner == nullptr)
        {
            *errorOut = MetalLibraryError("Metal stand-in: malformed execution line", "no function follows the line");
            return nullptr;
        }
        // A second line for the same function overwrites the words, but the count then reaches 2
        // and the function is rejected below, so the overwritten text is not used.
        owner->executionWords = words;
        ++owner->executionLines;
    }

    // The names vprog and fshader get a built-in description only when both are present with the
    // right types. One of them alone is treated like any other function.
    const bool blitPair = [&functions] {
        bool vprog = false, fshader = false;
        for (const MetalDeclaredFunction& function : functions)
        {
            vprog = vprog || (function.name == "vprog" && function.type == MTLFunctionTypeVertex);
            fshader = fshader || (function.name == "fshader" && function.type == MTLFunctionTypeFragment);
        }
        return vprog && fshader;
    }();

    MTLLibrary* library = new MTLLibrary();
    std::vector<std::string> undescribed;
    for (const MetalDeclaredFunction& function : functions)
    {
        MTLLibrary::Entry entry{function.name, function.type, nullptr};
        std::shared_ptr<MetalExecution> execution = std::make_shared<MetalExecution>();
        std::string problem;
        // Parsing happens only with exactly one line. With none, problem stays empty and the
        // function goes on to the blit or undescribed case.
        const bool parsed = function.executionLines == 1 &&
                            MetalStandIn::ParseExecutionLine(function.executionWords, function.type, execution.get(), &problem);
        if (function.executionLines > 1)
            problem = "more than one execution line";
        if (!problem.empty() || (function.executionLines == 1 && !parsed))
        {
            // Drops the only reference, so the entries gathered so far go with the library.
            library->release();
            *errorOut = MetalLibraryError("Metal stand-in: malformed execution line in function '" + function.name + "'", problem);
            return nullptr;
        }
        if (function.executionLines == 1)
            entry.execution = execution;
        else if (blitPair && (function.name == "vprog" || function.name == "fshader"))
        {
            // Position 0 makes the pipeline check demand a described attribute 0 from the vertex
            // descriptor. An execution line takes precedence over this built-in rule.
            execution->rule = function.type == MTLFunctionTypeVertex ? MetalExecution::kBlitVertex : MetalExecution::kBlitFragment;
            execution->position = 0;
            entry.execution = execution;
        }
        else
            undescribed.push_back(function.name);
        library->entries.push_back(entry);
    }
    // An undescribed function is still part of the library, with a null execution.
    // MetalPipelineProblem later skips the vertex input checks for such a vertex function.
    for (const std::string& name : undescribed)
        printf_console("Metal stand-in: no execution description in function '%s'\n", name.c_str());
    MetalStandIn::CountCreated();
    return library;
}

// Each successful call makes a new function object that the caller has to release, even for a name
// asked for before. A null or unknown name gives null without any error.
MTLFunction* MTLLibrary::newFunctionWithName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const Entry& entry : entries)
        if (entry.name == name)
        {
            MTLFunction* function = new MTLFunction();
            function->functionName = entry.name;
            function->type = entry.type;
            function->executionDescription = entry.execution;
            function->label = entry.name;
            return function;
        }
    return nullptr;
}

// Names come in the order of declaration in the source, undescribed functions included.
std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// ------------------------------------------------------------------ pipelines

namespace
{
// Format 0 and the gaps 4-8 and 10-24 are refused; MetalPipelineProblem then reports the attribute
// as not described.
bool MetalVertexFormatKnown(NSUInteger format)
{
    return (format >= 1 && format <= 3) || format == 9 || (format >= 25 && format <= 31);
}

// The attributes the vertex function reads.
std::vector<int> MetalUsedAttributes(const MetalExecution& execution)
{
    std::vector<int> used;
    // A negative index means the function does not read that input. Position 0, normal -1, color 2
    // and texcoord -1 give {0, 2}.
    for (int attribute : {execution.position, execution.normal, execution.color, execution.texcoord})
        if (attribute >= 0)
            used.push_back(attribute);
    return used;
}

// Returns an empty string when the pipeline is acceptable, otherwise the first problem met. The
// order matters: later checks use pointers and indices that earlier ones have established.
std::string MetalPipelineProblem(const MTLRenderPipelineDescriptor& desc)
{
    if (desc.vertexFunction == nullptr)
        return "no vertex function";
    if (desc.vertexFunction->functionType() != MTLFunctionTypeVertex)
        return "function '" + desc.vertexFunction->name() + "' is not a vertex function";
    // A missing fragment function is allowed, so only one of the wrong type is refused.
    if (desc.fragmentFunction != nullptr && desc.fragmentFunction->functionType() != MTLFunctionTypeFragment)
        return "function '" + desc.fragmentFunction->name() + "' is not a fragment function";
    for (const MTLRenderPipelineColorAttachmentDescriptor* color : desc.colorAttachments)
    {
        const MTLPixelFormat format = color->pixelFormat;
        // Invalid marks an unused attachment and passes. Other formats need a known byte size and
        // must be neither compressed nor a depth format.
        if (format != MTLPixelFormatInvalid && (MTLPixelFormatBytes(format) == 0 || MTLPixelFormatIsCompressed(format) ||
                                                format == MTLPixelFormatDepth32Float || format == MTLPixelFormatDepth32Float_Stencil8))
            return "colour attachment format is not renderable";
        if (color->writeMask > 15)
            return "colour write mask outside 0-15";
    }
    if (desc.depthAttachmentPixelFormat != MTLPixelFormatInvalid && desc.depthAttachmentPixelFormat != MTLPixelFormatDepth32Float &&
        desc.depthAttachmentPixelFormat != MTLPixelFormatDepth32Float_Stencil8)
        return "depth attachment format is not a depth format";
    if (desc.stencilAttachmentPixelFormat != MTLPixelFormatInvalid && desc.stencilAttachmentPixelFormat != MTLPixelFormatDepth32Float_Stencil8)
        return "stencil attachment format is not a stencil format";
    const MetalExecution* execution = desc.vertexFunction->execution();
    // Without a description it is unknown which attributes the function reads, so the pipeline
    // passes with its vertex inputs unchecked.
    if (execution == nullptr)
        return std::string();
    for (int index : MetalUsedAttributes(*execution))
    {
        // A missing vertex descriptor ends up as a null attribute and fails just below, which is
        // why the descriptor can be used without a test from there on.
        const MTLVertexAttributeDescriptor* attribute = desc.vertexDescriptor != nullptr ? desc.vertexDescriptor->attributes[index] : nullptr;
        if (attribute == nullptr || !MetalVertexFormatKnown(attribute->format))
            return "vertex attribute " + std::to_string(index) + " is not described by the vertex descriptor";
        // Has to come before the layouts array is indexed with this value.
        if (attribute->bufferIndex >= MTLVertexDescriptor::kLayoutCount)
            return "vertex attribute " + std::to_string(index) + " names a buffer outside 0-30";
        const MTLVertexBufferLayoutDescriptor* layout = desc.vertexDescriptor->layouts[attribute->bufferIndex];
        // Stride 0 is refused for step function 1 alone; a layout with another step function may
        // have it.
        if (layout->stepFunction == 1 && layout->stride == 0)
            return "vertex buffer layout " + std::to_string(attribute->bufferIndex) + " has stride 0";
    }
    return std::string();
}
} // namespace

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    MTLReleaseAndNil(vertexFunction);
    MTLReleaseAndNil(fragmentFunction);
}

// A null descriptor returns null with *error cleared but no reason given. For other refusals the
// reason is in *error, if the caller passed one.
MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(MTLRenderPipelineDescriptor* desc, NSError** error)
{
    if (error != nullptr)
        *error = nullptr;
    if (desc == nullptr)
        return nullptr;
    // A planned refusal is consumed first, so it is used up, and reported, even when the
    // descriptor has a problem of its own.
    const std::string problem = MetalStandIn::ConsumeFailure("pipeline") ? std::string("refused by the test hook") : MetalPipelineProblem(*desc);
    if (!problem.empty())
    {
        if (error != nullptr)
            *error = MetalLibraryError("Metal stand-in: cannot create render pipeline '" + desc->label + "'", problem);
        return nullptr;
    }
    MetalStandIn::CountCreated();
    MTLRenderPipelineState* state = new MTLRenderPipelineState();
    state->label = desc->label;
    MTLAssign(state->vertexFunction, desc->vertexFunction);
    MTLAssign(state->fragmentFunction, desc->fragmentFunction);
    // The values are copied one by one, so the caller may change or reuse the descriptor
    // afterwards without affecting this state.
    for (int i = 0; i < MTLRenderPipelineDescriptor::kColorAttachmentCount; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& from = *desc->colorAttachments[i];
        MTLRenderPipelineState::ColorAttachment& to = state->colorAttachments[i];
        to.pixelFormat = from.pixelFormat;
        to.blendingEnabled = from.blendingEnabled;
        to.sourceRGBBlendFactor = from.sourceRGBBlendFactor, to.destinationRGBBlendFactor = from.destinationRGBBlendFactor;
        to.rgbBlendOperation = from.rgbBlendOperation;
        to.sourceAlphaBlendFactor = from.sourceAlphaBlendFactor, to.destinationAlphaBlendFactor = from.destinationAlphaBlendFactor;
        to.alphaBlendOperation = from.alphaBlendOperation;
        to.writeMask = from.writeMask;
    }
    // One loop fills both tables, which relies on there being at least as many layouts as
    // attributes. Without a descriptor both keep their initial values.
    if (desc->vertexDescriptor != nullptr)
        for (int i = 0; i < MTLVertexDescriptor::kAttributeCount; ++i)
        {
            state->attributes[i] = {desc->vertexDescriptor->attributes[i]->format, desc->vertexDescriptor->attributes[i]->offset,
                                    desc->vertexDescriptor->attributes[i]->bufferIndex};
            state->layouts[i] = {desc->vertexDescriptor->layouts[i]->stride, desc->vertexDescriptor->layouts[i]->stepFunction,
                                 desc->vertexDescriptor->layouts[i]->stepRate};
        }
    state->depthAttachmentPixelFormat = desc->depthAttachmentPixelFormat;
    state->stencilAttachmentPixelFormat = desc->stencilAttachmentPixelFormat;
    state->sampleCount = desc->sampleCount;
    return state;
}
