#pragma once

/// Runs the application's event loop and returns when it ends. There is no
/// windowed application object yet, so it returns at once with 0.
int NSApplicationMain(int argc, const char** argv);
