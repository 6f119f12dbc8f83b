#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

/// The aspect ratios the game supports; the resolution lists offer only those.
struct AspectRatios
{
    AspectRatios() : others(true), ratio4x3(true), ratio5x4(true), ratio16x10(true), ratio16x9(true) {}

    bool others;
    bool ratio4x3;
    bool ratio5x4;
    bool ratio16x10;
    bool ratio16x9;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The options the game's author chose for the built player (class 129,
/// manager-context slot 0): names, default screen, window and cursor,
/// aspect ratios, rendering path and colour space, orientations and the
/// settings of other target platforms, which travel in the same record.
/// Read-only at run time but for a few setters.
class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The defaults let tests keep a settings object outside the object registry.
    explicit PlayerSettings(MemLabelIdentifier label = kMemBaseObject,
                            ObjectCreationMode mode = kCreateObjectDefault);
    ~PlayerSettings() override;

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override {}

    /// Whether a screen of width x height has an enabled aspect ratio.
    bool DoesSupportResolution(int width, int height) const;
    /// Orientation 0 portrait, 1 upside down, 2 landscape right, 3 landscape left.
    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool allowed);

    /// The colour space to render in: the setting when the device reads and
    /// writes sRGB, else gamma.
    ColorSpace GetValidatedColorSpace() const;
    void SetDesiredColorSpace(ColorSpace space) { m_ActiveColorSpace = space; }
    int GetRenderingPathRuntime() const { return m_RenderingPath; }
    void SetRenderingPathRuntime(int path) { m_RenderingPath = path; }
    bool GetMTRenderingRuntime() const { return m_MTRendering; }
    void SetMTRenderingRuntime(bool enabled) { m_MTRendering = enabled; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool submit) { submitAnalytics = submit; }
    void SetWiiUTVResolution(int resolution) { wiiUTVResolution = resolution; }

    /// Hands the default cursor image and hot spot to the cursors.
    void InitDefaultCursors();

    bool AndroidProfiler;
    int32_t defaultScreenOrientation;
    int32_t targetDevice;
    bool useOnDemandResources;
    int32_t accelerometerFrequency;
    std::string companyName;
    std::string productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
    int32_t defaultScreenWidth;
    int32_t defaultScreenHeight;
    int32_t defaultScreenWidthWeb;
    int32_t defaultScreenHeightWeb;
    int32_t m_RenderingPath;
    int32_t m_MobileRenderingPath;
    ColorSpace m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    bool m_Stereoscopic3D;
    int32_t iosShowActivityIndicatorOnLoading;
    int32_t androidShowActivityIndicatorOnLoading;
    int32_t iosAppInBackgroundBehavior;
    int32_t displayResolutionDialog;
    bool iosAllowHTTPDownload;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool disableDepthAndStencilBuffers;
    bool defaultIsFullScreen;
    bool defaultIsNativeResolution;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool prepareIOSForRecording;
    bool submitAnalytics;
    bool usePlayerLog;
    bool bakeCollisionMeshes;
    bool forceSingleInstance;
    bool resizableWindow;
    bool gpuSkinning;
    bool xboxPIXTextureCapture;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    bool visibleInBackground;
    bool allowFullscreenSwitch;
    int32_t macFullscreenMode;
    int32_t d3d9FullscreenMode;
    int32_t d3d11FullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    bool xboxEnableGuest;
    bool xboxEnablePIXSampling;
    bool n3dsDisableStereoscopicView;
    bool n3dsEnableSharedListOpt;
    bool n3dsEnableVSync;
    bool uiUse16BitDepthBuffer;
    bool ignoreAlphaClear;
    int32_t xboxOneResolution;
    PPtr<Texture2D> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers;
    int32_t psp2PowerMode;
    bool psp2AcquireBGM;
    int32_t wiiUTVResolution;
    int32_t wiiUGamePadMSAA;
    bool wiiUSupportsNunchuk;
    bool wiiUSupportsClassicController;
    bool wiiUSupportsBalanceBoard;
    bool wiiUSupportsMotionPlus;
    bool wiiUSupportsProController;
    bool wiiUAllowScreenCapture;
    int32_t wiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    std::string bundleIdentifier;
    std::string bundleVersion;
    dynamic_array<PPtr<Object> > preloadedAssets;
    bool metroEnableIndependentInputSource;
    bool metroEnableLowLatencyPresentationAPI;
    bool xboxOneDisableKinectGpuReservation;
    bool virtualRealitySupported;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled;

    /// Not serialized; empty in this player.
    std::string absoluteURL;
    std::string srcValue;
};

/// The player settings in slot 0, or null while the global settings are not loaded.
PlayerSettings* GetPlayerSettingsPtr();
/// The player settings; only valid once GetPlayerSettingsPtr returned non-null.
PlayerSettings& GetPlayerSettings();

/// Puts settings into slot 0 (null empties it); tests use it to stand in for loaded data.
void SetPlayerSettingsPtr(PlayerSettings* settings);
