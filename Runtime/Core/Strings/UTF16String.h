#pragma once

#include <cstdint>

// Managed strings, as the scripting runtime declares them.
typedef struct _MonoString MonoString;

/// UTF-16 text for the text generator and the immediate-mode GUI: either a
/// buffer of its own under the label UTF16String or the characters of a
/// managed string, borrowed in place. Not terminated.
class UTF16String
{
public:
    UTF16String() : text(nullptr), length(0), owns(false) {}
    /// Borrows the managed string's characters; null or empty gives an empty string.
    /// This and the other managed-string functions are defined by the scripting
    /// runtime's library (Runtime/Mono/UTF16StringManaged.cpp).
    explicit UTF16String(MonoString* managed);
    /// Converts UTF-8; an empty text gives an empty string, invalid bytes an owned buffer of length 0.
    explicit UTF16String(const char* utf8);
    /// An owned copy of the other's code units.
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    /// Converts UTF-8 into a new owned buffer; returns whether the string owns one now.
    bool InitFromCharPointer(const char* utf8);
    /// Frees the own buffer, then copies the other's code units.
    void CopyString(const UTF16String& other);
    /// Frees the own buffer, then borrows the managed string's characters.
    void BorrowString(MonoString* managed);
    /// Frees the own buffer, then owns buffer (from AllocateUTF16Memory) with length units.
    void TakeOverPreAllocatedUTF16Bytes(uint16_t* buffer, int length);

    /// A new managed string with the text; null when the text is empty.
    MonoString* GetScriptingString() const;

    uint16_t* text;
    int32_t length;
    bool owns;

private:
    void FreeOwnBuffer();
    void ConvertFrom(const char* utf8);
};

extern "C" {
/// A block of bytes under the label UTF16String, 16-byte aligned.
void* AllocateUTF16Memory(int bytes);
void UTF16String_TakeOverPreAllocatedUTF16Bytes(UTF16String* string, uint16_t* buffer, int length);
}

/// Converts UTF-8 into a new buffer that out owns afterwards (also for an empty text: null, length 0).
void UTF8ToUTF16String(const char* utf8, UTF16String& out);
