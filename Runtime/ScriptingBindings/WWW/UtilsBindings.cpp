// The internal calls of the utility group: the managed WWW download class (a
// wrapper holding one reference to a native download in its pointer field),
// which makes textures, audio clips, movies and asset bundles of what it
// downloaded. The group's Hash128, console log writer and event queue calls
// bind the core (Runtime/ScriptingBindings/Core/CoreUtilityBindings.h).

#include <cstring>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/CoreUtilityBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Textures/LoadImageIntoTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/WebRequest/WWWCached.h"

namespace
{
// Access to the native pointer inside the managed object. GetPtr only looks, while TakePtr also
// empties the field and leaves the caller to release the reference it held.
typedef ScriptingObjectWithIntPtrField<WWW> DownloadWrapper;

// Compared with GetType, so it must stay equal to the type number that cached downloads report.
const int kCachedDownloadType = 2;
const char kCachedDownloadRefusal[] = "WWWCached data can only be accessed using the assetBundle property!";

/// The wrapper's download; a disposed (or null) wrapper raises the disposed message.
WWW& DownloadOf(MonoObject* self)
{
    // No reference is added: the result is good only as long as the wrapper keeps its own, so
    // callers use it within one call.
    WWW* download = DownloadWrapper(self).GetPtr();
    if (download == nullptr)
        Scripting::RaiseNullException("WWW class has already been disposed.");
    return *download;
}

/// Cached downloads hand out nothing but their bundle: logs the refusal.
bool RefusesData(WWW& download)
{
    // Callers must return at once when this is true, as the error has already been logged.
    if (download.GetType() != kCachedDownloadType)
        return false;
    ErrorString(kCachedDownloadRefusal);
    return true;
}

/// Keys and values alternately; a last unpaired element is ignored, a later key replaces an earlier one.
WWW::HeaderMap HeadersFromArray(MonoArray* headers)
{
    WWW::HeaderMap map;
    ScriptingArrayView<MonoString*> elements(headers);
    // Testing i + 1 keeps the pair inside the array: of five elements, 0 to 3 form two pairs and 4
    // is skipped. Writing it as length - 1 would wrap for an empty array, because the length is
    // unsigned.
    for (uint32_t i = 0; i + 1 < elements.length; i += 2)
        map[MonoStringToCpp(elements.data[i])] = MonoStringToCpp(elements.data[i + 1]);
    return map;
}

/// Stores a new download, dropping any the wrapper held.
void StoreDownload(MonoObject* self, WWW* download)
{
    // The old download is taken out first and released last, so the wrapper never points at one
    // that is already released.
    WWW* previous = DownloadWrapper(self).TakePtr();
    DownloadWrapper(self).SetPtr(download);
    if (previous != nullptr)
        previous->Release();
}

// OrvelEngine.WWW

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    const std::string address = MonoStringToCpp(url);
    ScriptingArrayView<char> post(postData);
    // A missing body is passed as null with length -1, which keeps it apart from an empty array,
    // whose length is 0.
    WWW* download = WWW::Create(address.c_str(), postData != nullptr ? post.data : nullptr,
                                postData != nullptr ? (int)post.length : -1, HeadersFromArray(headers), true, false,
                                Hash128(), 0);
    StoreDownload(self, download);
}

void WWW_CUSTOM_INTERNAL_CALL_WWW(MonoObject* self, MonoString* url, Hash128* hash, uint32_t crc)
{
    const std::string address = MonoStringToCpp(url);
    // The hash is optional; without one the download gets a default Hash128.
    const Hash128 version = hash != nullptr ? *hash : Hash128();
    // The wrapper takes over the reference the new object starts with, so nothing is released
    // here.
    StoreDownload(self, ORVEL_NEW(WWWCached, kMemWebRequest)(address.c_str(), version, crc));
}

void WWW_CUSTOM_DestroyWWW(MonoObject* self, bool cancel)
{
    // Disposal tolerates a null object and an empty wrapper, where the other calls raise through
    // DownloadOf.
    if (self == nullptr)
        return;
    // Taking the pointer empties the wrapper, so a second disposal finds nothing and cannot
    // release twice.
    WWW* download = DownloadWrapper(self).TakePtr();
    if (download == nullptr)
        return;
    // Cancelling comes before the release, since the release may destroy the download.
    if (cancel)
        download->Cancel();
    download->Release();
}

bool WWW_Get_Custom_PropEnforceWebSecurityRestrictions(MonoObject*)
{
    // A fixed answer that never looks at the wrapper, so a disposed download gets it too.
    return false;
}

bool WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    return DownloadOf(self).IsDone();
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    return DownloadOf(self).GetProgress();
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    return DownloadOf(self).GetUploadProgress();
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    return MonoStringNew(DownloadOf(self).GetUrl());
}

int WWW_Get_Custom_PropBytesDownloaded(MonoObject* self)
{
    // Reports the size reached so far, even while the transfer runs; the size property below
    // answers 0 until the data may be used.
    return (int)DownloadOf(self).GetSize();
}

MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    const char* error = DownloadOf(self).GetError();
    // Null tells scripts that there is no error, which an empty string would not make clear.
    return error != nullptr ? MonoStringNew(error) : nullptr;
}

int WWW_Get_Custom_PropSize(MonoObject* self)
{
    WWW& download = DownloadOf(self);
    // The test may wait for a local file to finish; for other downloads it does not wait, and an
    // unfinished one answers 0.
    return download.HasDownloadedOrMayBlock() ? (int)download.GetSize() : 0;
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(MonoObject* self)
{
    return MonoStringNew(DownloadOf(self).GetResponseHeaders());
}

int WWW_Get_Custom_PropThreadPriority(MonoObject* self)
{
    return (int)DownloadOf(self).GetThreadPriority();
}

void WWW_Set_Custom_PropThreadPriority(MonoObject* self, int priority)
{
    DownloadOf(self).SetThreadPriority((ThreadPriority)priority);
}

MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW& download = DownloadOf(self);
    if (RefusesData(download))
        return nullptr;
    // Access is checked before any data is looked at, and a refusal raises instead of returning an
    // empty array.
    if (download.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        Scripting::RaiseSecurityException("No valid crossdomain policy available to allow access");
    MonoClass* byteClass = GetScriptingManager().GetCommonClasses().systemByte;
    uint8_t* bytes = nullptr;
    // An unfinished download gives an empty array, not null. One with an error skips the
    // completion test and hands out whatever data it holds.
    if (download.GetError() == nullptr && !download.HasDownloadedOrMayBlock())
        return CreateScriptingArray<uint8_t>(byteClass, 0, bytes);
    const uint8_t* data = download.GetData();
    // The size counts only when there is a data pointer, so the copy below never reads from null.
    const size_t size = data != nullptr ? download.GetSize() : 0;
    MonoArray* array = CreateScriptingArray<uint8_t>(byteClass, (uint32_t)size, bytes);
    if (size != 0)
        memcpy(bytes, data, size);
    return array;
}

MonoObject* WWW_CUSTOM_GetTexture(MonoObject* self, bool markNonReadable)
{
    WWW& download = DownloadOf(self);
    if (RefusesData(download))
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // The texture gets its defaults and is woken before the image is loaded, so loading works on a
    // complete object.
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // An unfinished download still yields a texture: the other branch runs the loader with no
    // data, and the script gets an object in either case.
    if (download.HasDownloadedOrMayBlock())
    {
        LoadMemoryBufferIntoTexture(*texture, download.GetData(), (unsigned long)download.GetSize(),
                                    kLoadImageNoCompression, markNonReadable);
        if (download.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        {
            texture->SetIsReadable(false);
            // This flag is static and so reaches beyond this texture: one image without access
            // turns screen reading off, and nothing here turns it on again.
            Texture2D::s_ScreenReadAllowed = false;
        }
    }
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, kLoadImageNoCompression, markNonReadable);
    return Scripting::ScriptingWrapperFor(texture);
}

void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, MonoObject* texture)
{
    WWW& download = DownloadOf(self);
    // A refused or unfinished download leaves the script's texture as it was.
    if (RefusesData(download) || !download.HasDownloadedOrMayBlock())
        return;
    Texture2D& target = Self<Texture2D>(texture);
    const int format = target.GetTextureFormat();
    // The compressed formats the texture asks for stay compressed (dithered).
    const LoadImageCompression compression =
        format == 10 || format == 11 || format == 12 ? kLoadImageCompressDithered : kLoadImageNoCompression;
    // The last argument is false, so the texture is not marked unreadable by loading; only the
    // policy check below takes reading away.
    LoadMemoryBufferIntoTexture(target, download.GetData(), (unsigned long)download.GetSize(), compression, false);
    if (download.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
    {
        target.SetIsReadable(false);
        Texture2D::s_ScreenReadAllowed = false;
    }
}

MonoObject* WWW_CUSTOM_GetAudioClipInternal(MonoObject* self, bool threeD, bool stream, bool compressed, int audioType)
{
    (void)threeD;
    // The audio module is asked for first, so without one the answer is null even for a disposed
    // wrapper. The movie property checks the wrapper first and would raise.
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    WWW& download = DownloadOf(self);
    if (RefusesData(download))
        return nullptr;
    return Scripting::ScriptingWrapperFor(audio->CreateAudioClipFromWWW(download, stream, compressed, audioType));
}

MonoObject* WWW_Get_Custom_PropMovie(MonoObject* self)
{
    WWW& download = DownloadOf(self);
    if (RefusesData(download))
        return nullptr;
    IAudio* audio = GetIAudio();
    return audio != nullptr ? Scripting::ScriptingWrapperFor(audio->CreateMovieTextureFromWWW(download)) : nullptr;
}

// The one data accessor without a RefusesData check, because the bundle is what cached downloads
// are allowed to give.
MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    AssetBundle* bundle = ExtractAssetBundle(DownloadOf(self));
    return bundle != nullptr ? Scripting::ScriptingWrapperFor(bundle) : nullptr;
}

MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    const std::string address = ICallString(url).AsUTF8();
    // No wrapper holds this download, so the function owns its reference and has to release it on
    // each way out.
    WWW* download = WWW::Create(address.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
    // A raise does not return: the download is released before it.
    if (download->GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
    {
        download->Release();
        Scripting::RaiseSecurityException("No valid crossdomain policy available to allow access");
    }
    // A blocking fetch: the download's own test only waits for local files.
    download->BlockUntilDone();
    std::string text;
    // A failed fetch or one without data leaves the text empty and raises nothing.
    if (download->HasDownloadedOrMayBlock() && download->GetData() != nullptr)
        text.assign(reinterpret_cast<const char*>(download->GetData()), download->GetSize());
    // The text is already a copy, so the download can go before the managed string is made.
    download->Release();
    return MonoStringNew(text);
}
}

// Names the group and table for the include below, which builds the arrays registered at the end;
// it has to follow the functions, as they are local to this file.
#define ORVEL_ICALL_GROUP Utils
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/WWW/UtilsBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportUtilsBindings()
{
    RegisterInternalCallTable(s_Utils_IcallNames, s_Utils_IcallFuncs, kUtils_IcallCount);
}
