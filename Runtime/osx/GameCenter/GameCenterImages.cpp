// User and achievement images as textures, and the strings between scripts
// and the kit.

#include <cmath>

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace GameCenter
{
namespace
{
// Side in pixels of the square texture that CreateEmptyUserImage hands out where there is no
// photo.
const int kUserImageSize = 76;

/// A new texture of that size, ARGB32, one image, no mip maps, pixels not
/// set; given an instance ID, reset and awoken as a new object. Null when the
/// size is refused.
Texture2D* NewGameCenterTexture(int width, int height)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // The ID is assigned only if Produce left it at zero, and before Reset and AwakeFromLoad run
    // on the object.
    if (texture->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The object already exists when its size is refused, so it is destroyed here; returning null
    // alone would leave it behind with no caller holding it.
    if (!texture->InitTexture(width, height, kTexFormatARGB32, 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    return texture;
}

/// The length of the valid UTF-8 sequence at text[i], or 0.
size_t ValidUTF8SequenceLength(const std::string& text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    unsigned minimum;
    unsigned codePoint;
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length, the smallest code point that needs that length, and the
    // first payload bits. The bytes E2 82 AC start with 0x02, grow to 0x82 and then to 0x20AC,
    // which is at least 0x800, so the result is 3.
    if ((lead & 0xE0) == 0xC0)
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the string is invalid; checking this first keeps the loop
    // below from reading past the end.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Well-formed bytes can still be invalid. C0 80 decodes to 0, below the two-byte minimum of
    // 0x80, and F4 90 80 80 decodes to 0x110000, above the last code point. Surrogate halves are
    // refused as well.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}
}

MonoObject* CreateEmptyUserImage()
{
    Texture2D* texture = NewGameCenterTexture(kUserImageSize, kUserImageSize);
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

MonoObject* GCImageToTexture2D(const GameKit::GKImage& image)
{
    // The size is brought into range before the conversion to int, which is undefined for NaN,
    // infinity and values too large. A width of 76.9 becomes 76; NaN, a negative width or 1e6
    // becomes 0, and InitTexture then decides on that size.
    const double width = std::isfinite(image.width) ? image.width : 0.0;
    const double height = std::isfinite(image.height) ? image.height : 0.0;
    Texture2D* texture = NewGameCenterTexture(width > 0 && width < 1e6 ? int(width) : 0,
                                              height > 0 && height < 1e6 ? int(height) : 0);
    if (texture == nullptr)
        return nullptr;
    // With no PNG bytes the texture is still returned, at the stated size and with its pixels not
    // set.
    if (!image.png.empty())
        LoadMemoryBufferIntoTexture(*texture, image.png.data(), static_cast<unsigned long>(image.png.size()),
                                    kLoadImageNoCompression, false);
    return Scripting::ScriptingWrapperFor(texture);
}

MonoObject* CreateUserImage(const GameKit::GKImage* image, const GameKit::GKError* error)
{
    if (error == nullptr)
        return image != nullptr ? GCImageToTexture2D(*image) : CreateEmptyUserImage();
    return image != nullptr ? GCImageToTexture2D(*image) : CreateEmptyUserImage();
}

std::vector<std::string> ScriptingArrayToNSArray(MonoArray* array)
{
    std::vector<std::string> strings;
    if (array == nullptr)
        return strings;
    const int64_t count = scripting_array_length_safe(array);
    for (int64_t i = 0; i < count; ++i)
    {
        MonoString* element = *static_cast<MonoString**>(scripting_array_element_ptr(array, i, sizeof(MonoString*)));
        // A null element becomes an empty string instead of being skipped, so positions in the
        // result match those in the managed array.
        strings.push_back(element != nullptr ? ICallString(element).AsUTF8() : std::string());
    }
    return strings;
}

std::string SanitizeKitUTF8(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const size_t length = ValidUTF8SequenceLength(text, i);
        // Only one byte is consumed for an invalid position, so a valid character right after it
        // survives: E2 82 41 gives two replacement characters and then "A". The result can be
        // longer than the input, as one bad byte turns into three.
        if (length == 0)
        {
            clean += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        clean.append(text, i, length);
        i += length;
    }
    return clean;
}

MonoString* KitStringToScripting(const std::string& text)
{
    return MonoStringNew(SanitizeKitUTF8(text));
}
}
