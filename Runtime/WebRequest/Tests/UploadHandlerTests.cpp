#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/WebRequest/UploadHandler.h"

TEST(UploadHandlerRaw, TransmitsInPiecesAndResets)
{
    const char payload[] = "0123456789";
    UploadHandlerRaw handler(payload, 10);
    EXPECT_FLOAT_EQ(0.0f, handler.GetProgress());
    EXPECT_EQ(10u, handler.GetNumBytesLeft());
    char buffer[16] = {};
    EXPECT_EQ(4u, handler.TransmitBytes(buffer, 2, 2));
    EXPECT_EQ(0, memcmp(buffer, "0123", 4));
    EXPECT_EQ(6u, handler.TransmitBytes(buffer, 1, 16));
    EXPECT_EQ(0, memcmp(buffer, "456789", 6));
    EXPECT_EQ(0u, handler.TransmitBytes(buffer, 1, 16)); // end of body
    EXPECT_FLOAT_EQ(1.0f, handler.GetProgress());
    EXPECT_EQ(10u, handler.GetBytesSent());
    handler.Reset();
    EXPECT_EQ(10u, handler.GetNumBytesLeft());
    // The handler keeps its own copy of the payload.
    EXPECT_NE((const uint8_t*)payload, handler.GetBytes());
}

TEST(UploadHandlerRaw, EmptyPayload)
{
    UploadHandlerRaw none;
    EXPECT_FLOAT_EQ(1.0f, none.GetProgress());
    char buffer[4];
    EXPECT_EQ((uint32_t)UploadHandler::SIGNAL_ABORT, none.TransmitBytes(buffer, 1, 4));
    UploadHandlerRaw zero("x", 0);
    EXPECT_EQ(nullptr, zero.GetBytes());
    EXPECT_FLOAT_EQ(1.0f, zero.GetProgress());
}
