#include "settings/InstalledData.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

namespace fs = std::filesystem;

class InstalledDataTest : public ::testing::Test {
protected:
    fs::path Write(const fs::path& relative) {
        const fs::path file = root.Path() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
        return file;
    }

    TemporaryDirectory root;
};

TEST_F(InstalledDataTest, FindsTheFileBesideTheProgramBeforeTheConfiguredFolder) {
    const fs::path beside = Write("tree/share/companion/profile.json");
    Write("configured/profile.json");
    EXPECT_EQ(InstalledData::Find("profile.json", root.Path() / "tree/bin/companion", root.Path() / "configured"),
              beside);
}

TEST_F(InstalledDataTest, FallsBackToTheConfiguredFolder) {
    fs::create_directories(root.Path() / "tree/share/companion");
    const fs::path configured = Write("configured/profile.json");
    EXPECT_EQ(InstalledData::Find("profile.json", root.Path() / "tree/bin/companion", root.Path() / "configured"),
              configured);
    // A program whose location is unknown (or only relative) still finds the configured folder.
    EXPECT_EQ(InstalledData::Find("profile.json", fs::path(), root.Path() / "configured"), configured);
    EXPECT_EQ(InstalledData::Find("profile.json", "bin/companion", root.Path() / "configured"), configured);
}

TEST_F(InstalledDataTest, IsEmptyWhenNoFolderHasARegularFileOfThatName) {
    fs::create_directories(root.Path() / "tree/share/companion/profile.json");  // a folder, not a file
    EXPECT_EQ(InstalledData::Find("profile.json", root.Path() / "tree/bin/companion", root.Path() / "configured"),
              std::nullopt);
    EXPECT_EQ(InstalledData::Find("profile.json", root.Path() / "tree/bin/companion", fs::path()), std::nullopt);
}

}  // namespace
}  // namespace companion
