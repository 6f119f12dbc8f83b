/*
 * Keeps the session preset names as strings, and one process-wide pointer that decides which back
 * end GetAVCaptureBackend hands out.
 */
#include "Platform/AVFoundation/AVCapture.h"

#include "Platform/AVFoundation/V4L2Capture.h"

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
// Not owned: whoever installs a back end keeps it alive until another one or null replaces it.
AVCaptureBackend* sCaptureBackend = nullptr;

/// This machine's cameras: its V4L2 capture nodes.
AVCaptureBackend& SystemBackend()
{
    // Built once, on the first call that finds no back end installed.
    static V4L2CaptureBackend backend(SystemV4L2Calls());
    return backend;
}
} // namespace

AVCaptureBackend& GetAVCaptureBackend()
{
    return sCaptureBackend ? *sCaptureBackend : SystemBackend();
}

void SetAVCaptureBackend(AVCaptureBackend* backend)
{
    sCaptureBackend = backend;
}
} // namespace avf
