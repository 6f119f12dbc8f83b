#pragma once

#include <string>

// Screenshots of the game view. A script's request is only recorded; the
// player loop captures it after the frame is rendered and before it is
// presented, and a background thread encodes and writes the PNG file.

class Image;

/// What the capture hands to the write thread, which owns and frees it.
struct ScreenshotWriteJob
{
    std::string path;
    Image* image;
};

/// Records a request for the end of this frame: the path is made absolute and
/// the super-size factor clamped to 0..16; a pending request is replaced.
void QueueScreenshot(const std::string& path, int superSize);
/// True while a request is pending.
bool IsScreenshotQueued();
/// Captures a pending request and hands it to the write thread; the request
/// is gone afterwards whatever the outcome.
void UpdateCaptureScreenshot();
/// Waits until the write thread has finished its last file.
void FinishAllCaptureScreenshot();
/// Captures the rectangle of the back buffer and writes it at once on the
/// calling thread.
void CaptureScreenshotImmediate(const std::string& path, int x, int y, int width, int height);
/// The write thread's entry: takes a ScreenshotWriteJob, returns null.
void* WriteImageAsyncThread(void* job);

/// The pending request (path and factor); false when none.
bool GetQueuedScreenshot(std::string& path, int& superSize);
/// Forgets the pending request.
void ClearQueuedScreenshot();
