// The internal calls of the movie and web-camera textures: unwrap, forward to
// the texture, convert. Tables: Runtime/Video/MovieTextureBindings.inc and
// Runtime/Video/WebCamTextureBindings.inc.

#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioScriptingClasses.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WebCamTexture.h"

/// A device list entry as scripts see it: 16 bytes, the name and the flags.
struct MonoWebCamDevice
{
    // A reference into the managed heap, so it is stored through the collector's write barrier and
    // not by plain assignment.
    MonoString* name;
    int32_t flags;
};
// With 8-byte pointers this is 8 for the name, 4 for the flags and 4 of padding. Array elements
// are addressed by this size, so a mismatch with the managed struct would shift every entry after
// the first.
static_assert(sizeof(MonoWebCamDevice) == 16, "the managed WebCamDevice");

namespace
{
/// The most elements a pixel array of scripts may have.
const int64_t kMaxWebCamPixelArray = (int64_t)1 << 31;

// OrvelEngine.MovieTexture

void MovieTexture_CUSTOM_INTERNAL_CALL_Play(MonoObject* self)
{
    Self<MovieTexture>(self).Play();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    Self<MovieTexture>(self).Stop();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self)
{
    Self<MovieTexture>(self).Pause();
}

MonoObject* MovieTexture_Get_Custom_PropAudioClip(MonoObject* self)
{
    return Wrap(Self<MovieTexture>(self).GetMovieAudioClip());
}

bool MovieTexture_Get_Custom_PropLoop(MonoObject* self)
{
    // Looping and duration belong to the playback object inside the texture, while play state is
    // asked of the texture itself.
    return Self<MovieTexture>(self).GetMoviePlayback().GetLoop();
}

void MovieTexture_Set_Custom_PropLoop(MonoObject* self, bool value)
{
    Self<MovieTexture>(self).GetMoviePlayback().SetLoop(value);
}

bool MovieTexture_Get_Custom_PropIsPlaying(MonoObject* self)
{
    return Self<MovieTexture>(self).IsPlaying();
}

bool MovieTexture_Get_Custom_PropIsReadyToPlay(MonoObject* self)
{
    return Self<MovieTexture>(self).ReadyToPlay();
}

float MovieTexture_Get_Custom_PropDuration(MonoObject* self)
{
    return Self<MovieTexture>(self).GetMoviePlayback().GetDuration();
}

// OrvelEngine.WebCamTexture

void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(MonoObject* self, ICallString device, int requestedWidth,
                                                       int requestedHeight, int requestedFPS)
{
    // A null name is treated as an empty one, so both take the same path below.
    const std::string name = device.IsNull() ? std::string() : device.AsUTF8();
    BaseWebCamTexture* texture = nullptr;
    // A name that a registered device claims gets its texture from CreateWebCamTexture; any other
    // name gets the built-in WebCamTexture class.
    if (!IsWebCamDeviceRegistered(name))
        texture = static_cast<BaseWebCamTexture*>(
            Object::Produce(WebCamTexture::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    else
        texture = CreateWebCamTexture(name);
    // When no texture could be made, the script object is left unconnected and nothing is raised
    // here.
    if (texture == nullptr)
        return;
    // The order matters: Reset gives the new object its defaults, the wrapper is connected, and
    // only then does AwakeFromLoad run, so the object wakes with its script side in place.
    texture->Reset();
    Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The requested values are written after Reset and AwakeFromLoad, so neither can put defaults
    // over them.
    texture->m_RequestedWidth = requestedWidth;
    texture->m_RequestedHeight = requestedHeight;
    // Creation takes whole frames per second, but the field is a float; a rate such as 29.97 can
    // be set only through the property.
    texture->m_RequestedFPS = (float)requestedFPS;
    // Without a name, the device the texture itself reports is stored in place of the empty text.
    texture->m_DeviceName = name.empty() ? texture->GetDevice() : name;
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Play(MonoObject* self)
{
    // Unwrapped as the base class, here and in the calls below, because creation may have
    // connected either the built-in class or a registered device's texture.
    Self<BaseWebCamTexture>(self).Play();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self)
{
    Self<BaseWebCamTexture>(self).Pause();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    Self<BaseWebCamTexture>(self).Stop();
}

bool WebCamTexture_Get_Custom_PropIsPlaying(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).IsPlaying();
}

MonoString* WebCamTexture_Get_Custom_PropDeviceName(MonoObject* self)
{
    // Asks GetDevice instead of reading m_DeviceName, so the texture decides what is reported; the
    // setter writes the field directly.
    return scripting_string_new(Self<BaseWebCamTexture>(self).GetDevice().c_str());
}

void WebCamTexture_Set_Custom_PropDeviceName(MonoObject* self, ICallString value)
{
    // Only the name is stored: this call neither stops nor restarts a camera. Null clears the name
    // to empty.
    Self<BaseWebCamTexture>(self).m_DeviceName = value.IsNull() ? std::string() : value.AsUTF8();
}

float WebCamTexture_Get_Custom_PropRequestedFPS(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).m_RequestedFPS;
}

void WebCamTexture_Set_Custom_PropRequestedFPS(MonoObject* self, float value)
{
    // The requested rate, width and height are plain stored wishes. The pixel calls below size
    // their work by GetDataWidth and GetDataHeight, not by these.
    Self<BaseWebCamTexture>(self).m_RequestedFPS = value;
}

int WebCamTexture_Get_Custom_PropRequestedWidth(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).m_RequestedWidth;
}

void WebCamTexture_Set_Custom_PropRequestedWidth(MonoObject* self, int value)
{
    Self<BaseWebCamTexture>(self).m_RequestedWidth = value;
}

int WebCamTexture_Get_Custom_PropRequestedHeight(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).m_RequestedHeight;
}

void WebCamTexture_Set_Custom_PropRequestedHeight(MonoObject* self, int value)
{
    Self<BaseWebCamTexture>(self).m_RequestedHeight = value;
}

MonoArray* WebCamTexture_Get_Custom_PropDevices()
{
    WebCamDeviceList list;
    // Both sources fill the same list, so scripts see built-in cameras and registered devices in
    // one array.
    WebCamTexture::GetDeviceNames(list, true);
    GetRegisteredWebCamDevices(list);
    MonoClass* klass = GetAudioScriptingClasses().webCamDevice;
    // Without the managed class no array can be typed, so scripts get null here, not an empty
    // array.
    if (klass == nullptr)
        return nullptr;
    MonoWebCamDevice* elements = nullptr;
    MonoArray* array = CreateScriptingArray<MonoWebCamDevice>(klass, (uint32_t)list.size(), elements);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // The string is stored through the write barrier so that the collector learns of the
        // reference from the array to the new string. The flags below are a plain integer and need
        // none.
        mono_gc_wbarrier_generic_store(&elements[i].name, (MonoObject*)scripting_string_new(list[i].name.c_str()));
        elements[i].flags = list[i].flags;
    }
    return array;
}

/// Whether pixels can be read: logs the stopped camera; a missing buffer stays silent.
bool WebCamPixelsReadable(const BaseWebCamTexture& texture)
{
    // Tested before the buffer, so a stopped camera is logged even if it has no buffer either.
    if (!texture.IsRunning())
    {
        ErrorString("Cannot get pixels when webcam is not running");
        return false;
    }
    return texture.GetImageBuffer() != nullptr;
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_GetPixel(MonoObject* self, int x, int y, ColorRGBAf* value)
{
    BaseWebCamTexture& texture = Self<BaseWebCamTexture>(self);
    *value = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // The colour was cleared first, so a failed check answers transparent black and never leaves
    // the caller's storage unset.
    if (!WebCamPixelsReadable(texture))
        return;
    *value = GetImagePixel<ColorRGBAf>(reinterpret_cast<const unsigned char*>(texture.GetImageBuffer()),
                                       texture.GetDataWidth(), texture.GetDataHeight(), texture.GetBufferTextureFormat(),
                                       (TextureWrapMode)texture.GetSettings().m_WrapMode, x, y);
}

MonoArray* WebCamTexture_CUSTOM_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight)
{
    // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32. A side of zero or less
    // counts as no pixels.
    const int64_t count = blockWidth > 0 && blockHeight > 0 ? (int64_t)blockWidth * blockHeight : 0;
    // The limit itself is refused: 46340 by 46340 is 2147395600 and passes, 46341 by 46341 is
    // 2147488281 and raises.
    if (count >= kMaxWebCamPixelArray)
        Scripting::RaiseArgumentException("Pixel array of %lld elements is too large", (long long)count);
    ColorRGBAf* pixels = nullptr;
    // Made before the camera is checked, so a stopped camera or a missing buffer still yields an
    // array of the requested length and not null.
    MonoArray* array = CreateScriptingArray<ColorRGBAf>(GetCoreScriptingClasses().color, (uint32_t)count, pixels);
    BaseWebCamTexture& texture = Self<BaseWebCamTexture>(self);
    // The sides are tested again because a count of 0 does not end the call; it only makes the
    // array empty, and the block reader must not get such sides.
    if (!WebCamPixelsReadable(texture) || blockWidth < 1 || blockHeight < 1)
        return array;
    GetImagePixelBlock<ColorRGBAf>(reinterpret_cast<const unsigned char*>(texture.GetImageBuffer()),
                                   texture.GetDataWidth(), texture.GetDataHeight(), texture.GetBufferTextureFormat(), x,
                                   y, blockWidth, blockHeight, pixels);
    return array;
}

MonoArray* WebCamTexture_CUSTOM_GetPixels32(MonoObject* self, MonoArray* colors)
{
    BaseWebCamTexture& texture = Self<BaseWebCamTexture>(self);
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // Widened before multiplying, so the comparison with the array length cannot be fooled by a
    // wrapped product.
    const int64_t size = (int64_t)width * height;
    ColorRGBA32* pixels = nullptr;
    uint32_t length = 0;
    if (colors != nullptr)
    {
        length = mono_array_length_safe(colors);
        // A supplied array has to match exactly: a 640 by 480 image needs 307200 elements. A
        // longer one is refused too, with a logged error and a null result instead of an
        // exception.
        if ((int64_t)length != size)
        {
            ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d", (int)length,
                               width, height));
            return nullptr;
        }
        // An empty array has no element 0 to take the address of. It gets this far only when width
        // * height is 0 as well.
        pixels = length ? static_cast<ColorRGBA32*>(scripting_array_element_ptr(colors, 0, sizeof(ColorRGBA32))) : nullptr;
    }
    else
    {
        // Checked only when the array is made here; a supplied one already proved its size by its
        // length.
        if (size < 0 || size >= kMaxWebCamPixelArray)
            Scripting::RaiseArgumentException("Pixel array of %lld elements is too large", (long long)size);
        colors = CreateScriptingArray<ColorRGBA32>(GetCoreScriptingClasses().color32, (uint32_t)size, pixels);
        length = (uint32_t)size;
    }
    // The size is in bytes, four per pixel: 307200 pixels give 1228800. WebCamPixelsReadable is
    // not asked here, so a stopped camera is left to the texture's own GetPixels.
    texture.GetPixels(kTexFormatRGBA32, pixels, (unsigned long)length * 4);
    // A supplied array is filled in place and returned itself, so a script can reuse one array
    // from frame to frame.
    return colors;
}

int WebCamTexture_Get_Custom_PropVideoRotationAngle(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).GetVideoRotationAngle();
}

bool WebCamTexture_Get_Custom_PropVideoVerticallyMirrored(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).IsVideoVerticallyMirrored();
}

bool WebCamTexture_Get_Custom_PropDidUpdateThisFrame(MonoObject* self)
{
    return Self<BaseWebCamTexture>(self).DidUpdateThisFrame();
}
} // namespace

// This file builds two tables; the group name goes into the generated array names and keeps them
// apart.
#define ORVEL_ICALL_GROUP MovieTexture
#define ORVEL_ICALL_TABLE "Runtime/Video/MovieTextureBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportMovieTextureBindings()
{
    RegisterInternalCallTable(s_MovieTexture_IcallNames, s_MovieTexture_IcallFuncs, kMovieTexture_IcallCount);
}

// Matches the nine movie functions above; the table and this number change together.
static_assert(kMovieTexture_IcallCount == 9, "the movie texture's internal calls");

// Defining both macros again relies on the header included above having undefined them after use.
#define ORVEL_ICALL_GROUP WebCamTexture
#define ORVEL_ICALL_TABLE "Runtime/Video/WebCamTextureBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportOrvelEngineWebCamTextureBindings()
{
    RegisterInternalCallTable(s_WebCamTexture_IcallNames, s_WebCamTexture_IcallFuncs, kWebCamTexture_IcallCount);
}

// Matches the twenty web-camera functions above, so a call missing from the table stops the build
// instead of failing when a script makes it.
static_assert(kWebCamTexture_IcallCount == 20, "the web-camera texture's internal calls");
