/*
 * Holds the built player's options as one serialized record and answers the questions other code
 * asks of it. Construction fills in defaults through Reset, a load runs Transfer over them in
 * stored order, and AwakeFromLoad then hands the cursor to its hook when a graphics device exists.
 * Facts about the device come through gSettingsHooks, where a null hook counts as "not available".
 * The active object is found through its manager-context slot by a kept look-up, which the
 * destructor clears. Static initialisation also installs two query functions that give core code
 * the names, the log flag and the colour space.
 */
#include "Runtime/Settings/PlayerSettings.h"

#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/KeptManagerLookUp.h"
#include "Runtime/Settings/SettingsHooks.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// A declaration is enough here: CarriesReservedFields only compares the type and needs no
// definition of it.
class SafeBinaryRead;

namespace
{
/// Reserved stored data: streamed forms carry it, the type-tree reader does not ask for it.
template<class TransferFunction>
constexpr bool CarriesReservedFields()
{
    // Streamed data is laid out by position, so leaving a reserved field out there would shift
    // everything stored behind it. The type-tree reader looks fields up by name and can pass over
    // it.
    return !std::is_same<TransferFunction, SafeBinaryRead>::value;
}

/// A point stored as the two floats "x" and "y".
struct StoredVector2f
{
    // Refers to the caller's vector, so a read lands in it directly and nothing has to be copied
    // back. The wrapper must not outlive that vector.
    Vector2f& value;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

// Valid orientations run from 0 to 3. The 4 that defaultScreenOrientation may hold selects
// auto-rotation and is not an index into the four flags.
const int kOrientationCount = 4;

/// A reference to a 2D texture (the cursor and splash images), stored exactly
/// as a PPtr<Texture2D>. The textures sit above the settings: the class name
/// comes from the class list instead of from the class, which is all the
/// stored form needs of it.
struct StoredTexture2DReference
{
    // Bound to the settings' own field, so the SetInstanceID call in the traits below changes the
    // settings themselves.
    PPtr<Texture2D>& value;
};
}

// A specialization has to stand in the namespace of its primary template, which is why the unnamed
// namespace closes before it and opens again after it.
template<>
struct SerializeTraits<StoredTexture2DReference>
{
    typedef StoredTexture2DReference value_type;
    static const char* GetTypeString(const void* = nullptr)
    {
        // Built once and kept for the life of the program, so the returned c_str() pointer stays
        // valid after the call.
        static const std::string name = std::string("PPtr<") + ClassTraits_Texture2D::kName + ">";
        return name.c_str();
    }
    static constexpr bool MightContainPPtr() { return true; }
    // The wrapper holds a C++ reference, so its bytes in memory are not the stored form; each one
    // has to go through Transfer below instead of being copied as a block.
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The ID travels through a local: a read or a remap may change it, and the result is then
        // put back. When writing, the same ID is simply set again.
        int instanceID = data.value.GetInstanceID();
        TransferPPtrInstanceID(instanceID, transfer);
        data.value.SetInstanceID(instanceID);
    }
};

namespace
{
/// Transfers a texture reference under name in its stored form.
template<class TransferFunction>
void TransferTexture2DReference(TransferFunction& transfer, PPtr<Texture2D>& reference, const char* name)
{
    StoredTexture2DReference stored{reference};
    transfer.Transfer(stored, name);
}
}

// The order here is the stored one and differs from the declaration, where others comes first. The
// strings with colons are the stored field names, so they must stay as they are even if the
// members are renamed.
template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    // The five flags are followed by padding, so the string stored after them in PlayerSettings
    // begins on an aligned position.
    transfer.Align();
}

namespace
{
// Asked for every frame (the active colour space of the GI inputs): the kept
// look-up answers with a compare while the slot holds the settings it found last.
KeptManagerLookUp<PlayerSettings, ManagerContext::kPlayerSettings> gPlayerSettingsLookUp;
}

PlayerSettings::PlayerSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , preloadedAssets(kMemDynamicArray)
{
    // The numeric and bool members have no initialisers of their own and hold garbage until this
    // call. Inside a constructor the virtual call resolves to this class's Reset, so a derived
    // override would not run here.
    Reset();
}

PlayerSettings::~PlayerSettings()
{
    // The look-up remembers the object it found last. It has to drop this one before the memory
    // goes away, or a later Get could hand out a dangling pointer.
    gPlayerSettingsLookUp.Forget(this);
}

// Values set here also stand in for fields that a type-tree read does not find in the data, so a
// new numeric or bool member needs a line here as well as one in Transfer.
void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    // 4 is auto-rotation, the one value for which SetAutoRotationAllowed insists on at least one
    // allowed orientation.
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Texture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    // Gamma is also what GetValidatedColorSpace falls back to, so the default works on a device
    // without sRGB support.
    m_ActiveColorSpace = kGammaColorSpace;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    m_Stereoscopic3D = false;
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    overrideIPodMusic = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    gpuSkinning = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    uiUse16BitDepthBuffer = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    ps3SplashScreen = PPtr<Texture2D>();
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroEnableIndependentInputSource = false;
    metroEnableLowLatencyPresentationAPI = false;
    xboxOneDisableKinectGpuReservation = false;
    virtualRealitySupported = false;
    cloudEnabled = false;
}

// One function serves reading, writing and reference remapping, depending on the transfer type.
// The sequence of Transfer and Align calls is the layout of the streamed record: moving, adding or
// dropping one shifts everything behind it for data already written. The names are what the
// type-tree reader matches, so renaming one cuts off older data unless InitializeClass registers
// the old name.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(8);
    // The branch is settled at compile time. A new object reference has to be added here too,
    // besides its place in the full list below; otherwise remapping would leave its ID unchanged.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the object references are visited.
        TransferTexture2DReference(transfer, defaultCursor, "defaultCursor");
        TransferTexture2DReference(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
        TransferTexture2DReference(transfer, ps3SplashScreen, "ps3SplashScreen");
        transfer.Transfer(preloadedAssets, "preloadedAssets");
        return;
    }
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(useOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    TransferTexture2DReference(transfer, defaultCursor, "defaultCursor");
    // The wrapper makes the hot spot travel as a node with two floats and, when reading, writes
    // straight into cursorHotspot.
    StoredVector2f hotspot{cursorHotspot};
    transfer.Transfer(hotspot, "cursorHotspot");
    if constexpr (CarriesReservedFields<TransferFunction>())
    {
        // Only holds the place in the record: writing stores false, and a value that is read is
        // dropped with the local.
        bool reserved = false;
        transfer.Transfer(reserved, "m_ReservedFlag0");
    }
    transfer.Align();
    TransferTexture2DReference(transfer, m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    // The enum travels as a 32-bit integer, so the stored size does not depend on the enum's own
    // type. It is copied back only on reading; CheckConsistency is what limits it to 0 and 1.
    int32_t colorSpace = (int32_t)m_ActiveColorSpace;
    transfer.Transfer(colorSpace, "m_ActiveColorSpace");
    if constexpr (TransferFunction::IsReading())
        m_ActiveColorSpace = (ColorSpace)colorSpace;
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored names of this field and the next contain spaces and do not match the members;
    // existing data is keyed by these exact strings.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    if constexpr (CarriesReservedFields<TransferFunction>())
    {
        // A second placeholder, this time in the middle of a run of flags: the streamed record
        // needs it before gpuSkinning, while the type-tree reader goes straight on to that field.
        bool reserved = false;
        transfer.Transfer(reserved, "m_ReservedFlag1");
    }
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Transfer(allowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    // This flag and the two after it are each followed by their own Align, so each fills an
    // aligned slot alone. The five flags from n3dsDisableStereoscopicView on share one Align.
    // Merging or splitting these groups would change the layout.
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(xboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(uiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(ignoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    TransferTexture2DReference(transfer, ps3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    // Runs AspectRatios::Transfer, which ends with its own Align, so none is needed before the
    // next string.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

// Maps older stored names to the ones Transfer uses now. Data that holds "defaultWebScreenWidth",
// for example, fills defaultScreenWidthWeb. The last argument has to match the string in Transfer
// exactly.
void PlayerSettings::InitializeClass()
{
    const char* const type = "PlayerSettings";
    RegisterAllowNameConversion(type, "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion(type, "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion(type, "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion(type, "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion(type, "enableHWStatistics", "submitAnalytics");
}

void PlayerSettings::PostInitializeClass()
{
    // The pointer is null when no settings are loaded yet; the cursors then get their defaults
    // from AwakeFromLoad, once the settings arrive and a device exists.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InitDefaultCursors();
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The hook is tested before it is called, since its module may not have filled it. Without a
    // device the cursors are left alone here, and PostInitializeClass can still set them up later.
    if ((mode == 1 || mode == 2) && gSettingsHooks.hasGraphicsDevice != nullptr && gSettingsHooks.hasGraphicsDevice())
        InitDefaultCursors();
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Out-of-range values move to the nearest end: a path of 7 becomes 3 and -1 becomes 0. The
    // colour space goes through int because std::clamp needs its arguments to share one type.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = (ColorSpace)std::clamp((int)m_ActiveColorSpace, 0, 1);
}

// Does nothing while no module has set the hook, so it can be called at any stage of start-up.
void PlayerSettings::InitDefaultCursors()
{
    if (gSettingsHooks.initializeDefaultCursors != nullptr)
        gSettingsHooks.initializeDefaultCursors(defaultCursor, cursorHotspot);
}

// Compares width / height with four standard ratios, each with a tolerance of 0.05. 1366 x 768
// gives 1.779, within 0.001 of 16:9, so ratio16x9 decides. 2560 x 1080 gives 2.370, near none of
// them, so others decides. A portrait size such as 768 x 1024 gives 0.75 and also falls to others.
bool PlayerSettings::DoesSupportResolution(int width, int height) const
{
    const AspectRatios& a = m_SupportedAspectRatios;
    // A zero height would divide by zero, and a zero side has no meaningful ratio, so such sizes
    // count as non-standard.
    if (width == 0 || height == 0)
        return a.others;
    const float ratio = (float)width / (float)height;
    struct Standard
    {
        float value;
        bool enabled;
    };
    const Standard standards[4] = {
        {4.0f / 3.0f, a.ratio4x3}, {5.0f / 4.0f, a.ratio5x4}, {16.0f / 10.0f, a.ratio16x10}, {16.0f / 9.0f, a.ratio16x9}};
    // A refusal waits until all four ratios are checked, because the bands of 4:3 and 5:4 overlap
    // between about 1.283 and 1.3. A ratio of 1.29 lies 0.043 from 4:3 and 0.04 from 5:4; with 4:3
    // off and 5:4 on it is still supported.
    bool nearDisabled = false;
    for (const Standard& standard : standards)
    {
        if (std::fabs(ratio - standard.value) < 0.05f)
        {
            if (standard.enabled)
                return true;
            nearDisabled = true;
        }
    }
    // Near a standard ratio that is switched off (16:9 included): refused.
    if (nearDisabled)
        return false;
    return a.others;
}

// The numbering has to stay in step with the flags table in SetAutoRotationAllowed. Any other
// value, including the auto-rotation value 4, reports an error and counts as not allowed.
bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

// Changes one flag, then makes sure auto-rotation still has an orientation to turn to. With only
// landscape left allowed and defaultScreenOrientation at 4, calling this with (3, false) clears
// the last flag, and portrait is switched on in its place.
void PlayerSettings::SetAutoRotationAllowed(int orientation, bool allowed)
{
    // Pointers to the members, indexed by orientation, so that the write below and the search
    // after it work on the settings themselves.
    bool* const flags[kOrientationCount] = {&allowedAutorotateToPortrait, &allowedAutorotateToPortraitUpsideDown,
                                            &allowedAutorotateToLandscapeRight, &allowedAutorotateToLandscapeLeft};
    if (orientation >= 0 && orientation < kOrientationCount)
        *flags[orientation] = allowed;
    else
        ErrorString("orientation out of range, ignoring");

    // Runs after an ignored orientation as well, so a call with a bad index can still repair
    // settings whose four flags were all off. With a fixed default orientation, all four may stay
    // off.
    const bool anyAllowed = std::any_of(flags, flags + kOrientationCount, [](bool* flag) { return *flag; });
    if (!anyAllowed && defaultScreenOrientation == 4)
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

ColorSpace PlayerSettings::GetValidatedColorSpace() const
{
    // A hook that is not set counts as no sRGB support, so early callers get gamma. The setting
    // itself is left untouched and takes effect once the hook reports support.
    const bool hasSRGB = gSettingsHooks.hasSRGBReadWrite != nullptr && gSettingsHooks.hasSRGBReadWrite();
    return hasSRGB ? m_ActiveColorSpace : kGammaColorSpace;
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return gPlayerSettingsLookUp.Get();
}

// Dereferences without a check, so code that may run before the settings are loaded has to use
// GetPlayerSettingsPtr and test the result.
PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}

// Only the slot is written. The kept look-up is not told, because it compares against the slot on
// its next Get and then finds the new object.
void SetPlayerSettingsPtr(PlayerSettings* settings)
{
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
}

IMPLEMENT_OBJECT_CLASS(PlayerSettings, PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// What the core and the maths read of the loaded settings.
bool QuerySettingsForCore(ApplicationSettings& out)
{
    // Asks for the settings at each call and keeps no pointer, so replaced settings are picked up.
    // With none loaded it returns false and leaves out as the caller passed it.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    out.companyName = settings->companyName;
    out.productName = settings->productName;
    out.usePlayerLog = settings->usePlayerLog;
    return true;
}

// Reports the validated colour space, not the raw setting: linear chosen on a device without sRGB
// support comes out as gamma. Without settings, space is not written.
bool QueryActiveColorSpace(ColorSpace& space)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    space = settings->GetValidatedColorSpace();
    return true;
}

// The comma expression runs both installs during static initialisation, and the constant exists
// only to trigger them. No settings are needed at that point, since just the function addresses
// are passed on.
[[maybe_unused]] const bool gSettingsQueriesInstalled =
    (SetApplicationSettingsQuery(&QuerySettingsForCore), SetActiveColorSpaceQuery(&QueryActiveColorSpace), true);
}
