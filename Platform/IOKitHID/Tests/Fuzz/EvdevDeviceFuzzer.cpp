// Fuzz entry of the evdev back end: the input is one recorded device (its
// key, relative and absolute capability bits, the ranges of ABS_X to ABS_RZ)
// followed by 8-byte records (type, code, value). The device is described,
// listed by the kit, and its records read through the value queue.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/IOKitHID/Tests/RecordedEvdevProvider.h"

namespace
{
// Six axes, ABS_X (0) to ABS_RZ (5), each with a 4-byte minimum and maximum, so the ranges take 48
// bytes of the header.
const size_t kRangeCount = ABS_RZ - ABS_X + 1;
const size_t kHeaderSize = sizeof(EvdevCapabilities::keyBits) + sizeof(EvdevCapabilities::relBits) +
                           sizeof(EvdevCapabilities::absBits) + kRangeCount * 8;
// Two bytes of type, two of code and four of value; the time stamp of input_event is not part of
// the format.
const size_t kRecordSize = 8;

// Ends the process abnormally, which the fuzzer records as a crash with the current input.
void Abort(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// The reverse of the parsing in LLVMFuzzerTestOneInput: field order and sizes must change in both
// together. Ranges past ABS_RZ are not written, so the -1 to 1 of a hat axis is not carried over,
// and integers are in the byte order of the host.
std::vector<uint8_t> Encode(const EvdevCapabilities& caps, const std::vector<input_event>& events)
{
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), caps.keyBits, caps.keyBits + sizeof(caps.keyBits));
    bytes.insert(bytes.end(), caps.relBits, caps.relBits + sizeof(caps.relBits));
    bytes.insert(bytes.end(), caps.absBits, caps.absBits + sizeof(caps.absBits));
    for (size_t i = 0; i < kRangeCount; ++i)
    {
        const int32_t range[2] = {caps.abs[ABS_X + i].minimum, caps.abs[ABS_X + i].maximum};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(range);
        bytes.insert(bytes.end(), p, p + 8);
    }
    for (const input_event& event : events)
    {
        uint8_t record[kRecordSize];
        std::memcpy(record, &event.type, 2);
        std::memcpy(record + 2, &event.code, 2);
        std::memcpy(record + 4, &event.value, 4);
        bytes.insert(bytes.end(), record, record + kRecordSize);
    }
    return bytes;
}

void WriteFile(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The header is all or nothing, which lets the header copies below go without their own bounds
    // checks.
    if (size < kHeaderSize)
        return 0;
    RecordedEvdevProvider provider;
    EvdevCapabilities caps;
    caps.sysPath = "/sys/fuzz";
    caps.name = "Fuzz";
    size_t offset = 0;
    std::memcpy(caps.keyBits, data + offset, sizeof(caps.keyBits));
    offset += sizeof(caps.keyBits);
    std::memcpy(caps.relBits, data + offset, sizeof(caps.relBits));
    offset += sizeof(caps.relBits);
    std::memcpy(caps.absBits, data + offset, sizeof(caps.absBits));
    offset += sizeof(caps.absBits);
    for (size_t i = 0; i < kRangeCount; ++i, offset += 8)
    {
        // Copied bytewise since data has no alignment guarantee; a minimum above the maximum is
        // passed on as it is.
        std::memcpy(&caps.abs[ABS_X + i].minimum, data + offset, 4);
        std::memcpy(&caps.abs[ABS_X + i].maximum, data + offset + 4, 4);
    }
    std::shared_ptr<std::deque<input_event> > events = provider.Add(caps);
    // A tail shorter than a record is ignored: 13 bytes after the header give one record and 5
    // unused bytes.
    for (; offset + kRecordSize <= size; offset += kRecordSize)
    {
        input_event event;
        std::memset(&event, 0, sizeof(event));
        std::memcpy(&event.type, data + offset, 2);
        std::memcpy(&event.code, data + offset + 2, 2);
        std::memcpy(&event.value, data + offset + 4, 4);
        events->push_back(event);
    }

    EvdevHIDSource source(&provider);
    HIDSetDeviceSource(&source);
    if (!HIDBuildDeviceList(kHIDPage_GenericDesktop, 0))
        Abort("a recorded provider always builds a list");
    // Runs once at most, as one device was added, and not at all when its bits give it no class.
    for (IOHIDDeviceRef device = HIDGetFirstDevice(); device != nullptr; device = HIDGetNextDevice(device))
    {
        HIDQueueDevice(device);
        size_t read = 0;
        IOHIDValueRef value = nullptr;
        while (HIDGetEvent(device, &value))
        {
            IOHIDElementRef element = IOHIDValueGetElement(value);
            if (element == nullptr || element->device != device || element->index >= device->elements.size() ||
                &device->elements[element->index] != element)
                Abort("a value names an element of another device");
            const int32_t length = IOHIDValueGetLength(value);
            if (length < 0 || length > 4)
                Abort("the evdev back end made a value of a bad length");
            // Fifty values pass and the 51st aborts, even when the input holds more records, since
            // the surplus has to be dropped.
            if (++read > kHIDQueueDepth)
                Abort("more values than the queue holds");
        }
    }
    // The source is a local and the kit's state outlives this call, so both are reset before the
    // next input; the list goes first because the source may change only without one.
    HIDReleaseDeviceList();
    HIDSetDeviceSource(nullptr);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    EvdevCapabilities pad;
    pad.SetKey(BTN_SOUTH);
    pad.SetKey(BTN_EAST);
    pad.SetAbs(ABS_X, -32768, 32767);
    pad.SetAbs(ABS_RZ, 0, 255);
    pad.SetAbs(ABS_HAT0X, -1, 1);
    pad.SetAbs(ABS_HAT0Y, -1, 1);
    WriteFile(folder, "gamepad", Encode(pad, {EvdevRecord(EV_ABS, ABS_HAT0X, 1), EvdevRecord(EV_ABS, ABS_HAT0Y, -1),
                                              EvdevRecord(EV_KEY, BTN_EAST, 1), EvdevRecord(EV_KEY, BTN_EAST, 2),
                                              EvdevRecord(EV_ABS, ABS_X, -32768), EvdevRecord(EV_SYN, 0, 0)}));
    EvdevCapabilities keyboard;
    for (int code = KEY_ESC; code <= KEY_KPDOT; ++code)
        keyboard.SetKey(code);
    WriteFile(folder, "keyboard", Encode(keyboard, {EvdevRecord(EV_KEY, KEY_A, 1), EvdevRecord(EV_KEY, KEY_A, 0),
                                                    EvdevRecord(EV_KEY, 0xFFFF, 1)}));
    EvdevCapabilities mouse;
    mouse.SetRel(REL_X);
    mouse.SetRel(REL_Y);
    mouse.SetRel(REL_WHEEL);
    mouse.SetKey(BTN_LEFT);
    mouse.SetKey(BTN_RIGHT);
    std::vector<input_event> moves;
    // Seventy moves overfill the queue of 50; the values run from -35 to 34, even i on X and odd i
    // on Y.
    for (int i = 0; i < 70; ++i)
        moves.push_back(EvdevRecord(EV_REL, i % 2 == 0 ? REL_X : REL_Y, i - 35));
    moves.push_back(EvdevRecord(EV_REL, 0xFFFF, 3));
    WriteFile(folder, "mouse", Encode(mouse, moves));
    EvdevCapabilities joystick;
    joystick.SetKey(BTN_TRIGGER);
    // Minimum equals maximum, the edge case of a range with no width.
    joystick.SetAbs(ABS_X, 5, 5);
    std::vector<uint8_t> cut = Encode(joystick, {EvdevRecord(EV_ABS, ABS_X, 5)});
    // Leaves the header whole and 5 bytes of the only record, so the parser sees a device without
    // records.
    cut.resize(cut.size() - 3);
    WriteFile(folder, "joystick-truncated", cut);
}
