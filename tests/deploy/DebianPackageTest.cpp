// The Debian package that `make package` makes: built here by CPack from this build, then read with
// dpkg-deb (its files, its control fields, its systemd units) and unpacked into a scratch root,
// from which the installed programs run: --version, and a headless turn on the package's own data.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectInfo.h"
#include "tests/headless/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace companion {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

class DebianPackageTest : public ::testing::Test {
protected:
    // One package per test program: CPack into a folder of its own, so that test programs running
    // at once do not share one.
    static void SetUpTestSuite() {
        folder_ = new TemporaryDirectory();
        const fs::path out = folder_->Path() / "cpack";
        fs::create_directories(out);
        const auto made = test::Spawn({COMPANION_CPACK, "--config", COMPANION_CPACK_CONFIG, "-G", "DEB", "-B",
                                       out.string(), "-D", "CPACK_OUTPUT_FILE_PREFIX=" + out.string()},
                                      folder_->Path());
        cpackOutput_ = made.out + made.err;
        for (const auto& entry : fs::directory_iterator(out)) {
            if (entry.path().extension() == ".deb") deb_ = entry.path();
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override { ASSERT_FALSE(deb_.empty()) << "cpack made no .deb:\n" << cpackOutput_; }

    // A command's standard output; the test fails when it does not exit with 0.
    std::string Output(std::vector<std::string> command) {
        const auto run = test::Spawn(std::move(command), scratch.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // The text of one file of the package.
    std::string PackagedFile(const std::string& path) {
        const fs::path root = scratch.Path() / "root";
        if (!fs::exists(root)) Output({"dpkg-deb", "-x", deb_.string(), root.string()});
        return test::FileContent(root / path);
    }

    // The settings of a systemd unit, each key with every value it is given.
    static std::multimap<std::string, std::string> UnitSettings(const std::string& text) {
        std::multimap<std::string, std::string> settings;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (line.empty() || line[0] == '#' || line[0] == '[' || equals == std::string::npos) continue;
            settings.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
        return settings;
    }

    static std::string Only(const std::multimap<std::string, std::string>& settings, const std::string& key) {
        const auto [first, last] = settings.equal_range(key);
        if (first == last || std::next(first) != last)
            return "(" + key + " is set " + std::to_string(std::distance(first, last)) + " times)";
        return first->second;
    }

    static TemporaryDirectory* folder_;
    static fs::path deb_;
    static std::string cpackOutput_;
    TemporaryDirectory scratch;
};

TemporaryDirectory* DebianPackageTest::folder_ = nullptr;
fs::path DebianPackageTest::deb_;
std::string DebianPackageTest::cpackOutput_;

TEST_F(DebianPackageTest, HoldsTheProgramsTheirDataManualPagesDesktopEntryAndUnits) {
    const std::string listing = Output({"dpkg-deb", "--contents", deb_.string()});
    // Each line: mode owner size date time path.
    std::map<std::string, std::string> modes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, time, path;
        fields >> mode >> owner >> size >> date >> time >> path;
        modes[path] = mode;
    }
    for (const char* path : {"./usr/bin/companion", "./usr/bin/companion-backend"}) {
        EXPECT_EQ(modes[path], "-rwxr-xr-x") << path;
    }
    for (const char* path :
         {"./usr/share/companion/profile.json", "./usr/share/companion/question.wav",
          "./usr/share/man/man1/companion.1.gz", "./usr/share/man/man1/companion-backend.1.gz",
          "./usr/share/applications/companion.desktop", "./usr/share/icons/hicolor/scalable/apps/companion.svg",
          "./usr/lib/systemd/system/companion-backend.service", "./usr/lib/systemd/system/companion-backend@.service",
          "./usr/lib/sysusers.d/companion-backend.conf"}) {
        EXPECT_EQ(modes[path], "-rw-r--r--") << path;
    }
    // Nothing of the build or the tests comes along.
    for (const auto& [path, mode] : modes) {
        EXPECT_THAT(path, Not(HasSubstr("test"))) << path;
        EXPECT_TRUE(path.starts_with("./usr/")) << path;
    }
}

TEST_F(DebianPackageTest, ControlNamesTheVersionTheDataPackagesAndNoServer) {
    EXPECT_EQ(Output({"dpkg-deb", "--field", deb_.string(), "Package"}), "companion\n");
    EXPECT_EQ(Output({"dpkg-deb", "--field", deb_.string(), "Version"}), std::string(COMPANION_VERSION) + "\n");
    const std::string depends = Output({"dpkg-deb", "--field", deb_.string(), "Depends"});
    // What the programs read at run time from other packages, and a library found by dpkg-shlibdeps.
    for (const char* package :
         {"pocketsphinx-en-us", "fonts-dejavu-core", "espeak-ng-data", "libsdl2-2.0-0", "libpq5"}) {
        EXPECT_THAT(depends, HasSubstr(package));
    }
    for (const char* server : {"postgresql", "nginx"}) EXPECT_THAT(depends, Not(HasSubstr(server)));

    // The maintainer script makes the service's user from the sysusers entry the package ships.
    const fs::path control = scratch.Path() / "control";
    Output({"dpkg-deb", "--control", deb_.string(), control.string()});
    EXPECT_THAT(test::FileContent(control / "postinst"), HasSubstr("systemd-sysusers companion-backend.conf"));
    EXPECT_EQ(fs::status(control / "postinst").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    const std::string sysusers = PackagedFile("usr/lib/sysusers.d/companion-backend.conf");
    EXPECT_TRUE(
        std::regex_search(sysusers, std::regex("(^|\n)u companion-backend - \"[^\"]+\" /var/lib/companion-backend")))
        << sysusers;
}

TEST_F(DebianPackageTest, TheServiceUnitsRunTheProgramAsItsOwnUserHardened) {
    for (const char* unit : {"companion-backend.service", "companion-backend@.service"}) {
        SCOPED_TRACE(unit);
        const auto settings = UnitSettings(PackagedFile(std::string("usr/lib/systemd/system/") + unit));
        EXPECT_THAT(Only(settings, "ExecStart"), ::testing::StartsWith("/usr/bin/companion-backend --listen "));
        EXPECT_EQ(Only(settings, "User"), "companion-backend");
        EXPECT_EQ(Only(settings, "StateDirectory"), "companion-backend");
        EXPECT_EQ(Only(settings, "WorkingDirectory"), "/var/lib/companion-backend");
        EXPECT_EQ(Only(settings, "NoNewPrivileges"), "yes");
        EXPECT_EQ(Only(settings, "ProtectSystem"), "strict");
        EXPECT_EQ(Only(settings, "PrivateTmp"), "yes");
        EXPECT_EQ(Only(settings, "ProtectHome"), "yes");
        EXPECT_EQ(Only(settings, "CapabilityBoundingSet"), "");
        EXPECT_EQ(Only(settings, "WantedBy"), "multi-user.target");
    }
    const auto single = UnitSettings(PackagedFile("usr/lib/systemd/system/companion-backend.service"));
    // Secrets come from a root-only environment file, never from the command line.
    EXPECT_EQ(Only(single, "EnvironmentFile"), "-/etc/default/companion-backend");
    EXPECT_THAT(Only(single, "ExecStart"), Not(HasSubstr("KEY")));
}

TEST_F(DebianPackageTest, UnpackedInAScratchRootTheAppAnswersATurnFromItsOwnData) {
    const fs::path root = scratch.Path() / "root";
    Output({"dpkg-deb", "-x", deb_.string(), root.string()});
    EXPECT_EQ(Output({(root / "usr/bin/companion").string(), "--version"}),
              std::string("companion ") + COMPANION_VERSION + "\n");
    EXPECT_EQ(Output({(root / "usr/bin/companion-backend").string(), "--version"}),
              std::string("companion-backend ") + COMPANION_VERSION + "\n");

    // The packaged sample profile, given another player's name: an answer that names that player
    // shows that the program found the data beside it in the scratch root (no --profile given).
    const fs::path profile = root / "usr/share/companion/profile.json";
    std::string text = test::FileContent(profile);
    const auto name = text.find("\"PlayerName\":\"Ana\"");
    ASSERT_NE(name, std::string::npos) << text;
    text.replace(name, std::string("\"PlayerName\":\"Ana\"").size(), "\"PlayerName\":\"Quentin\"");
    std::ofstream(profile, std::ios::trunc) << text;

    const fs::path out = scratch.Path() / "out";
    const auto turn = test::Spawn({(root / "usr/bin/companion").string(), "--headless", "--say",
                                   (root / "usr/share/companion/question.wav").string(), "--out", out.string(),
                                   "--data-dir", (scratch.Path() / "data").string(), "--json"},
                                  scratch.Path());
    ASSERT_EQ(turn.status, 0) << turn.out << turn.err;
    EXPECT_THAT(turn.out, HasSubstr("\"heard\":\"what is the weather"));
    EXPECT_THAT(turn.out, HasSubstr("Quentin"));
    EXPECT_GT(fs::file_size(out / "turn-1.wav"), 44u);
}

}  // namespace
}  // namespace companion
