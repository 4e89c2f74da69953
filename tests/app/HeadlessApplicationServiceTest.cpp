/*
 * Checks HeadlessApplicationService through the components that use it: ExitApp and ScreenShoot
 * are put on a small scene, a key press and a frame make them call the service, and the tests then
 * look at the loop, a journal, the files on disk and the log. Addresses and sky are checked by
 * calling the service directly. Each scene test adds its components and runs one plain frame
 * before pressing a key. The screenshot counter is static, so it is the one state that could leak
 * between tests, and the fixture resets it.
 */
#include "app/HeadlessApplicationService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "shell/ExitApp.h"
#include "shell/ScreenShoot.h"
#include "tests/shell/ShellScene.h"

namespace companion {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Writes what it is told into a shared journal, to show the order of a frame's steps.
class StepJournal : public Component {
public:
    // Keeps a reference, so the vector must stay alive for as long as frames run; several
    // components could share it.
    explicit StepJournal(std::vector<std::string>& journal) : journal_(journal) {}

protected:
    void LateUpdate() override { journal_.push_back("LateUpdate"); }
    void OnApplicationQuit() override { journal_.push_back("Quit"); }

private:
    std::vector<std::string>& journal_;
};

// A tiny PNG writer for the test: a 2 x 2 RGB image in an uncompressed deflate block.
class TinyPng {
public:
    static bool Write(const std::string& path) {
        // Each row is a filter byte 0 and two RGB pixels, 7 bytes, so two rows make 14.
        const std::vector<std::uint8_t> raw = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
        // A stored block gives its length as two bytes, low byte first, then the same two bytes
        // inverted. For 14 bytes that is 0E 00 F1 FF. The high bytes are fixed at 0 and FF, so the
        // image data must stay below 256 bytes.
        std::vector<std::uint8_t> zlib = {
            0x78, 0x01, 0x01, static_cast<std::uint8_t>(raw.size()), 0, static_cast<std::uint8_t>(~raw.size()), 0xFF};
        zlib.insert(zlib.end(), raw.begin(), raw.end());
        // The checksum covers the raw bytes, not the block header in front of them.
        Put32(zlib, Adler32(raw));
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Chunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0});
        Chunk(png, "IDAT", zlib);
        Chunk(png, "IEND", {});
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // False when the file could not be opened, for example because its folder does not exist:
        // ofstream creates no folders.
        return static_cast<bool>(out);
    }

private:
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        // Highest byte first, as PNG and zlib want it: 14 becomes 00 00 00 0E.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    static std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
        std::uint32_t a = 1, b = 0;
        for (std::uint8_t byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return (b << 16) | a;
    }
    static std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::uint8_t byte : data) {
            crc ^= byte;
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
            // polynomial is applied only when that bit is set.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    static void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
        // The length counts the data alone, while the CRC below covers the type and the data.
        Put32(png, static_cast<std::uint32_t>(data.size()));
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        Put32(png, Crc32(typed));
    }
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HeadlessApplicationServiceTest : public ::testing::Test {
protected:
    // Tests expect the file name Screenshot0.png, whichever test ran before in the same process.
    HeadlessApplicationServiceTest() { ScreenShoot::screenShotCount = 0; }
    ~HeadlessApplicationServiceTest() override { ScreenShoot::screenShotCount = 0; }
    // The key is released only after the frame, so the components see it held during exactly one
    // frame.
    void Press(KeyCode key) {
        s.scene.GetInput().PressKey(key);
        s.Frame();
        s.scene.GetInput().ReleaseKey(key);
    }

    test::ShellScene s;
    // Declared after the scene because it is built on the scene's loop; it is also destroyed
    // first.
    HeadlessApplicationService application{s.loop};
};

TEST_F(HeadlessApplicationServiceTest, QuitFromTheBackKeyEndsTheLoopAfterTheFrame) {
    std::vector<std::string> journal;
    s.scene.CreateObject("ExitApp").AddComponent<ExitApp>(application);
    s.scene.CreateObject("Journal").AddComponent<StepJournal>(journal);
    s.Frame();
    // Drops what the first frame wrote, so the journal holds only the frame with the key press.
    journal.clear();

    Press(KeyCode::Escape);

    EXPECT_TRUE(s.loop.QuitRequested());
    EXPECT_THAT(journal, ElementsAre("LateUpdate", "Quit")) << "the frame ends first, then every component hears it";
    // Press released the key, so this is a new press; a second quit would add another "Quit" to
    // the journal.
    s.scene.GetInput().PressKey(KeyCode::Escape);
    s.Frame();
    EXPECT_THAT(journal, ElementsAre("LateUpdate", "Quit", "LateUpdate")) << "the app quits once";
}

TEST_F(HeadlessApplicationServiceTest, ScreenshotFileIsWrittenByThePluggedWriter) {
    auto& shot = s.scene.CreateObject("DeveloperTools").AddComponent<ScreenShoot>(application);
    shot.ScreenshotFolder = s.directory.Path() / "screenshots";
    std::vector<std::string> asked;
    application.SetScreenshotWriter([&](const std::string& path) {
        asked.push_back(path);
        // TinyPng cannot create the folder, so Saved also proves that it existed when the writer
        // was called.
        return TinyPng::Write(path) ? ScreenshotResult::Saved : ScreenshotResult::Failed;
    });
    s.Frame();

    Press(KeyCode::CapsLock);

    const auto file = s.directory.Path() / "screenshots" / "Screenshot0.png";
    EXPECT_THAT(asked, ElementsAre(file.string())) << "the folder is made before the writer is asked";
    const auto bytes = ReadBytes(file);
    // Stops here on a short file, since the next check reads the first 8 bytes.
    ASSERT_THAT(bytes, SizeIs(::testing::Gt(8u)));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Info), ElementsAre("A screenshot was taken!"));
}

TEST_F(HeadlessApplicationServiceTest, WithoutAWriterThereIsNoScreenshot) {
    auto& shot = s.scene.CreateObject("DeveloperTools").AddComponent<ScreenShoot>(application);
    shot.ScreenshotFolder = s.directory.Path() / "screenshots";
    s.Frame();
    Press(KeyCode::CapsLock);
    EXPECT_FALSE(std::filesystem::exists(s.directory.Path() / "screenshots"));
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Info), IsEmpty());
    // The refusal leaves one warning and no folder, so nothing is prepared on disk for a picture
    // that cannot be taken.
    EXPECT_THAT(s.log.ConsoleLines(LogLevel::Warning), SizeIs(1));
}

TEST_F(HeadlessApplicationServiceTest, OpensNoBrowserAndRecordsAddressesAndSky) {
    // False tells the caller that nothing was opened, yet the address is still recorded and
    // logged.
    EXPECT_FALSE(application.OpenUrl("https://example.invalid/privacy"));
    application.SetSky("Night");
    EXPECT_THAT(application.OpenedUrls(), ElementsAre("https://example.invalid/privacy"));
    EXPECT_THAT(s.log.ConsoleLines(), ElementsAre(::testing::HasSubstr("https://example.invalid/privacy")));
    EXPECT_EQ(application.Sky(), "Night");
    EXPECT_FALSE(s.loop.QuitRequested());
}

}  // namespace
}  // namespace companion
