#pragma once

/// Draws the sample's scene with `cubes` lit cubes straight through GL in a
/// 640x480 X window (EGL on the X server DISPLAY names): `warmUp` frames, then
/// `timed` frames whose seconds it returns; negative when no window context
/// can be made.
double HandWrittenFrames(int cubes, int warmUp, int timed);
