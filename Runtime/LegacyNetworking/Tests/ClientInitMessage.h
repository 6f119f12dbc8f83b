#pragma once

// The server's initialisation of a new client as the client receives it:
// protocol version 1, the server's player id, the client's, the batch size and
// the view-id batches handed over.

#include <cstdint>
#include <initializer_list>

#include "Platform/RakNet/BitStream.h"

inline BitStream ClientInitMessage(int32_t clientID, std::initializer_list<int32_t> batches, int32_t batchSize = 50)
{
    BitStream init;
    init.Write((unsigned char)129);
    for (int32_t v : { 1, 0, clientID, batchSize, (int32_t)batches.size() })
        init.Write(v);
    for (int32_t batch : batches)
        init.Write(batch);
    return init;
}
