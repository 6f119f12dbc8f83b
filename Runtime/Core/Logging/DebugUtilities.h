#pragma once

/// Writes a long text to the console one line at a time; lines longer than
/// maximumLineLength (-1, or any value below 1: 1023) are cut, empty lines skipped.
void DebugTextLineByLine(const char* text, int maximumLineLength = -1);

/// Writes "<prefix><file>:<line>" and the calling thread's native call stack to the console.
void DumpCallstackConsole(const char* prefix, const char* file, int line);

/// Whether a debugger traces the process; asked once, then cached.
bool IsDebuggerPresent();
