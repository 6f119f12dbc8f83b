#pragma once
// Writes or reads state values and RPC parameters through one bit stream; the
// same call sequence serves both directions. With a state record it delta
// compresses: a value equal (floats: within maxDelta) to the one in the
// previous record costs one bit, and every value, sent or not, is appended to
// the new record in this platform's little-endian layout, so the next tick
// reads the previous record with the same sequence of sizes.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class BitStream;

class BitstreamPacker
{
public:
    /// Delta mode when newState is not null; prevState (prevSize bytes) may be null.
    BitstreamPacker(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int prevSize, bool reading);
    /// Full mode: no state record.
    BitstreamPacker(BitStream& stream, bool reading);
    void Init(BitStream& stream, std::vector<uint8_t>* newState, uint8_t* prevState, int prevSize, bool reading);

    void Serialize(bool& value);
    void Serialize(unsigned char& value);
    void Serialize(short& value);
    void Serialize(unsigned int& value);
    void Serialize(float& value, float maxDelta = -1.0f);
    void Serialize(Vector3f& value, float maxDelta = -1.0f);
    void Serialize(Quaternionf& value, float maxDelta = -1.0f);
    void Serialize(NetworkViewID& value);
    /// At most 4095 bytes travel.
    void Serialize(std::string& value);
    /// A raw block of length bytes, no length prefix (full form only).
    void Serialize(char* data, int& length);

    /// Reads one value of the previous record (zero beyond its end) and advances.
    void ReadPackState(bool& value);
    void ReadPackState(unsigned char& value);
    void ReadPackState(short& value);
    void ReadPackState(unsigned int& value);
    void ReadPackState(float& value);
    void ReadPackState(NetworkViewID& value);
    void ReadPackState(std::string& value);
    /// Appends one value to the new record.
    void WritePackState(bool value);
    void WritePackState(unsigned char value);
    void WritePackState(short value);
    void WritePackState(unsigned int value);
    void WritePackState(float value);
    void WritePackState(const NetworkViewID& value);
    void WritePackState(const std::string& value);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasReadOK() const { return m_ReadOK; }
    bool HasChanged() const { return m_Changed; }
    BitStream& GetBitStream() { return *m_Stream; }

    BitStream* m_Stream = nullptr;
    uint8_t* m_PrevState = nullptr;
    int m_PrevSize = 0;
    int m_PrevPos = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    int m_NewPos = 0;
    bool m_Changed = false;
    bool m_Reading = false;
    bool m_ReadOK = true;

private:
    template<class T> void SerializeNumber(T& value, float maxDelta);
    template<class T, class ReadValue, class WriteValue, class Unchanged>
    void SerializeValue(T& value, ReadValue readValue, WriteValue writeValue, Unchanged unchanged);
    void ReadRecordBytes(void* out, int size);
    void WriteRecordBytes(const void* data, int size);
};
