/*
 * Exercises the file that keeps the session token between runs, on a real temporary directory.
 * Some tests go through Save and Load, while others put content, links or directories in place by
 * hand to see how loading and saving treat them. Two rules run through them: a load that cannot
 * use the file yields no token instead of throwing, and a failed save leaves what was there
 * before.
 */
#include "adapters/backend_client/SessionTokenFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would report itself and not its target. The mask keeps the permission bits
// and drops the file type, which lets the result be compared with 0600.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Goes around Save, which would refuse some of this content. Binary mode keeps the bytes as given.
void WriteRaw(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

class SessionTokenFileTest : public ::testing::Test {
protected:
    TemporaryDirectory directory;
    // Two levels that do not exist yet, so Save has to create both. The initializer reads
    // directory, which must therefore be declared first.
    fs::path path = directory.Path() / "new" / "deeper" / "session-token";
};

TEST_F(SessionTokenFileTest, MissingFileGivesNoTokenAndNoWarning) {
    LogCapture log;
    EXPECT_EQ(SessionTokenFile(path).Load(), std::nullopt);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SessionTokenFileTest, SavedTokenComesBackFromAPrivateFile) {
    SessionTokenFile file(path);
    file.Save("first-token");
    file.Save("second-token");

    EXPECT_EQ(SessionTokenFile(path).Load(), "second-token");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
    EXPECT_EQ(ModeOf(path.parent_path().parent_path()), 0700u);
    // Only the file itself: no temporary left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SessionTokenFileTest, UnusableContentGivesNoTokenAndAWarningWithoutTheContent) {
    fs::create_directories(path.parent_path());
    const std::string cases[] = {
        "", "\n", "two words", "tab\there", std::string(1025, 'a'), std::string("nul\0x", 5), "secret\x01"};
    for (const auto& content : cases) {
        WriteRaw(path, content);
        LogCapture log;
        EXPECT_EQ(SessionTokenFile(path).Load(), std::nullopt) << content;
        ASSERT_EQ(log.ConsoleLines(LogLevel::Warning).size(), 1u);
        // An empty string is found in any text, and a line break may well occur in a warning, so
        // the search only makes sense for the longer cases.
        if (content.size() > 2) {
            EXPECT_EQ(log.ConsoleLines(LogLevel::Warning)[0].find(content), std::string::npos);
        }
    }
}

TEST_F(SessionTokenFileTest, FollowsNoLinkPlantedInPlaceOfTheFile) {
    fs::create_directories(path.parent_path());
    const auto elsewhere = directory.Path() / "elsewhere";
    WriteRaw(elsewhere, "someone-elses-token");
    // The target holds a token that would load fine, so the missing result can only come from the
    // link.
    fs::create_symlink(elsewhere, path);

    LogCapture log;
    EXPECT_EQ(SessionTokenFile(path).Load(), std::nullopt);

    // Saving replaces the link itself and leaves the other file alone.
    SessionTokenFile(path).Save("mine");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(SessionTokenFile(path).Load(), "mine");
    std::ifstream other(elsewhere);
    std::string kept;
    other >> kept;
    EXPECT_EQ(kept, "someone-elses-token");
}

TEST_F(SessionTokenFileTest, FileReadableByOthersIsMadePrivateOnLoad) {
    SessionTokenFile file(path);
    file.Save("token");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(file.Load(), "token");
    // Loading narrows 0644 to 0600 and still returns the token.
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(SessionTokenFileTest, SaveRefusesATokenItCouldNotLoadAgain) {
    SessionTokenFile file(path);
    file.Save("good");
    EXPECT_THROW(file.Save("bad token"), std::invalid_argument);
    // The check comes before the file is touched, so the earlier token survives.
    EXPECT_EQ(file.Load(), "good");
}

TEST_F(SessionTokenFileTest, FailedSaveThrowsAndLeavesNoTemporaryBehind) {
    // A directory where the file belongs: the final rename fails, even for root.
    fs::create_directories(path / "occupied");
    EXPECT_THROW(SessionTokenFile(path).Save("token"), std::system_error);
    EXPECT_TRUE(fs::is_directory(path / "occupied"));
    // The one entry is the directory standing at the path itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SessionTokenFileTest, ClearRemovesTheFile) {
    SessionTokenFile file(path);
    file.Save("token");
    file.Clear();
    EXPECT_FALSE(fs::exists(path));
    // Clearing a file that is already gone is no error.
    EXPECT_NO_THROW(file.Clear());
}

}  // namespace
}  // namespace companion
