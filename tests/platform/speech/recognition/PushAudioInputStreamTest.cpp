/*
 * Tests the audio stream as a byte queue between a writer and a reader. Write appends until Close,
 * ReadAvailable takes what is there, and Read waits for bytes, a stop request or the end of the
 * stream. A Read that returns 0 therefore means stopped, or closed and drained.
 */
#include "platform/speech/recognition/PushAudioInputStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <stop_token>
#include <thread>
#include <vector>

namespace companion {
namespace {

using namespace std::chrono_literals;

// Each byte depends on its position in the stream, so lost or swapped data shows. Bytes(7, 5)
// carries on where Bytes(5) ends.
std::vector<std::uint8_t> Bytes(std::size_t count, std::size_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((first + i) * 7);
    return bytes;
}

TEST(PushAudioInputStreamTest, ReadsWhatWasWrittenInOrderAcrossWritesAndReads) {
    const auto stream = PushAudioInputStream::Create();
    EXPECT_EQ(stream->Format(), AudioStreamFormat::GetWaveFormatPCM(16000, 16, 1));
    EXPECT_EQ(stream->Format().BlockAlign(), 2);
    EXPECT_TRUE(stream->Write(Bytes(5)));
    EXPECT_TRUE(stream->Write(Bytes(7, 5)));
    EXPECT_EQ(stream->BufferedBytes(), 12u);
    std::vector<std::uint8_t> out(8);
    // Eight bytes take all of the first write and three of the second, so reads need not line up
    // with writes.
    ASSERT_EQ(stream->ReadAvailable(out), 8u);
    EXPECT_EQ(out, Bytes(8));
    // Four bytes are left for a buffer of eight: Read returns what it has and does not wait to
    // fill the buffer.
    ASSERT_EQ(stream->Read(out, {}), 4u);
    out.resize(4);
    EXPECT_EQ(out, Bytes(4, 8));
    EXPECT_EQ(stream->ReadAvailable(out), 0u);
}

TEST(PushAudioInputStreamTest, ClosingKeepsWhatWasWrittenAndRefusesMore) {
    const auto stream = PushAudioInputStream::Create();
    stream->Write(Bytes(3));
    stream->Close();
    stream->Close();
    EXPECT_TRUE(stream->IsClosed());
    EXPECT_FALSE(stream->Write(Bytes(3)));
    std::vector<std::uint8_t> out(16);
    EXPECT_EQ(stream->Read(out, {}), 3u);
    EXPECT_EQ(stream->Read(out, {}), 0u) << "closed and empty: the end of the stream, at once";
}

TEST(PushAudioInputStreamTest, AReaderWaitsForBytesOrItsStop) {
    const auto stream = PushAudioInputStream::Create();
    std::stop_source stop;
    auto stopped = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> out(4);
        return stream->Read(out, stop.get_token());
    });
    EXPECT_EQ(stopped.wait_for(0ms), std::future_status::timeout) << "nothing to read yet";
    stop.request_stop();
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(stopped.get(), 0u);

    auto reading = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> out(4);
        out.resize(stream->Read(out, {}));
        return out;
    });
    stream->Write(Bytes(2));
    ASSERT_EQ(reading.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reading.get(), Bytes(2));
}

TEST(PushAudioInputStreamTest, AWriterAndAReaderOnTwoThreadsLoseAndReorderNothing) {
    const auto stream = PushAudioInputStream::Create();
    constexpr std::size_t kTotal = 1'000'000;
    std::thread writer([&] {
        // 640 does not divide the total, so the last write is cut to the remaining 320 bytes.
        for (std::size_t written = 0; written < kTotal; written += 640) {
            stream->Write(Bytes(std::min<std::size_t>(640, kTotal - written), written));
        }
        stream->Close();
    });
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> chunk(1000);
    // Ends on 0, which comes only after Close with nothing left, since the empty token never asks
    // for a stop.
    while (const std::size_t count = stream->Read(chunk, {}))
        received.insert(received.end(), chunk.begin(), chunk.begin() + count);
    writer.join();
    EXPECT_EQ(received, Bytes(kTotal));
}

}  // namespace
}  // namespace companion
