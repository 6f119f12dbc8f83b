#include "Platform/AVFoundation/AVCapture.h"

namespace avf
{
const char* const AVCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
const char* const AVCaptureSessionPreset320x240 = "AVCaptureSessionPreset320x240";
const char* const AVCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
const char* const AVCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const AVCaptureSessionPreset960x540 = "AVCaptureSessionPreset960x540";
const char* const AVCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";

namespace
{
/// This machine's cameras as the player knows them: none.
class NoCaptureBackend : public AVCaptureBackend
{
public:
    std::vector<AVCaptureDevice*> devicesWithMediaTypeVideo() override { return {}; }
};

NoCaptureBackend sNoCaptureBackend;
AVCaptureBackend* sCaptureBackend = nullptr;
} // namespace

AVCaptureBackend& GetAVCaptureBackend()
{
    return sCaptureBackend ? *sCaptureBackend : sNoCaptureBackend;
}

void SetAVCaptureBackend(AVCaptureBackend* backend)
{
    sCaptureBackend = backend;
}
} // namespace avf
