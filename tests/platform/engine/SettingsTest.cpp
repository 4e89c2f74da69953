/*
 * Checks a key-value store that keeps typed settings in one JSON file. Each test gets its own
 * temporary directory, writes through one Settings object or plants a file by hand, and then opens
 * a second Settings on the same directory to see what really reached the disk. Between them the
 * tests cover interrupted writes, leftover temporary files, damaged content, refused values, file
 * permissions and the choice of the default directory. The shared rule is that a failed write
 * changes neither the file nor the values in memory.
 */
#include "platform/engine/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "platform/async/MainThread.h"
#include "platform/engine/SettingsError.h"
#include "platform/log/Log.h"

namespace companion::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Binary mode keeps the bytes as they are, so damaged content can be compared exactly. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. It creates no directories, so tests that plant a file before any
// store exists make the directory first.
void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sorted because directory_iterator promises no order.
std::vector<std::string> FileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the scope. The name is kept as a pointer and must
    // outlive the object, as a string literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. An empty
        // optional means the variable was not set, which differs from set but empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        // Binds the main thread before a test creates its first Settings.
        MainThread::BindCurrentThread();
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer it is given, so it needs a writable
        // string and not a literal.
        root_ = ::mkdtemp(pattern.data());
        // Only named here, not created: the store has to make this directory itself.
        directory_ = root_ / "companion";
    }
    ~SettingsTest() override { fs::remove_all(root_); }

    fs::path root_;
    fs::path directory_;
};

TEST_F(SettingsTest, ValuesSurviveClosingAndReopening) {
    {
        Settings settings(directory_);
        EXPECT_TRUE(settings.LoadError().empty());
        settings.SetInt("HasLoggedInBefore", 1);
        settings.SetInt("min", std::numeric_limits<std::int32_t>::min());
        settings.SetInt("max", std::numeric_limits<std::int32_t>::max());
        // 0.1f has no exact binary form, so the plain equality check below fails if the text in
        // the file loses even the last bit.
        settings.SetFloat("timeSpentInTheApp", 0.1f);
        settings.SetFloat("tiny", 1e-30f);
        settings.SetString("UserCountry", "Română \"quoted\"\n");
        settings.SetString("empty", "");
        settings.SetInt("gone", 5);
        settings.DeleteKey("gone");
    }
    Settings reopened(directory_);
    EXPECT_TRUE(reopened.LoadError().empty());
    EXPECT_EQ(reopened.GetInt("HasLoggedInBefore"), 1);
    EXPECT_EQ(reopened.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(reopened.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(reopened.GetFloat("timeSpentInTheApp"), 0.1f) << "floats come back bit for bit";
    EXPECT_EQ(reopened.GetFloat("tiny"), 1e-30f);
    EXPECT_EQ(reopened.GetString("UserCountry"), "Română \"quoted\"\n");
    EXPECT_TRUE(reopened.HasKey("empty"));
    EXPECT_FALSE(reopened.HasKey("gone"));

    reopened.DeleteAll();
    // Opened while the other store still exists, which shows that DeleteAll reaches the disk at
    // once and not on closing.
    Settings cleared(directory_);
    EXPECT_FALSE(cleared.HasKey("HasLoggedInBefore"));
}

TEST_F(SettingsTest, AKeyHoldsOneTypeAndOtherTypesReadAsTheDefault) {
    Settings settings(directory_);
    EXPECT_EQ(settings.GetInt("missing", 7), 7);
    EXPECT_EQ(settings.GetString("missing", "none"), "none");
    settings.SetInt("key", 3);
    // An int is not converted to a float: the default comes back as if the key were missing.
    // Setting a string later replaces the int under the same key.
    EXPECT_EQ(settings.GetFloat("key", -1.0f), -1.0f);
    EXPECT_EQ(settings.GetString("key", "default"), "default");
    settings.SetString("key", "text");
    EXPECT_EQ(settings.GetInt("key", -1), -1);
    EXPECT_EQ(settings.GetString("key"), "text");
}

TEST_F(SettingsTest, AWriteInterruptedBeforeItCompletesLeavesThePreviousValue) {
    // The three stages all lie before the rename, the step that puts the new file in place of the
    // old one. Stopping at any of them must leave the old file whole.
    for (const auto stage :
         {Settings::WriteStage::TempWritten, Settings::WriteStage::TempSynced, Settings::WriteStage::BeforeRename}) {
        fs::remove_all(directory_);
        {
            Settings settings(directory_);
            settings.SetString("previousChats", "first");
            // Installed after the first write, so "first" is stored normally and later writes fail
            // at the chosen stage.
            settings.SetWriteHook([stage](Settings::WriteStage reached) {
                if (reached == stage) throw std::runtime_error("power cut");
            });
            EXPECT_THROW(settings.SetString("previousChats", "second"), std::runtime_error);
            EXPECT_EQ(settings.GetString("previousChats"), "first") << "the store keeps what is on disk";
            EXPECT_THROW(settings.SetInt("other", 1), std::runtime_error);
            // A key that never existed must not appear in memory either: values change there after
            // the file is written, not before.
            EXPECT_FALSE(settings.HasKey("other"));
        }
        Settings reopened(directory_);
        EXPECT_EQ(reopened.GetString("previousChats"), "first") << static_cast<int>(stage);
        EXPECT_TRUE(reopened.LoadError().empty());
    }
}

TEST_F(SettingsTest, LeftoversOfACrashedWriteAreIgnoredAndRemoved) {
    {
        Settings settings(directory_);
        settings.SetInt("kept", 1);
    }
    // What a crash in the middle of writing the temporary file leaves behind.
    WriteFile(directory_ / "settings.json.tmp-Ab12Cd", R"({"format":"companion-settings","vers)");
    Settings reopened(directory_);
    EXPECT_EQ(reopened.GetInt("kept"), 1);
    EXPECT_TRUE(reopened.LoadError().empty());
    // Opening the store removes the leftover temporary file, so just the real one remains.
    EXPECT_EQ(FileNames(directory_), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsTest, ADamagedFileIsKeptAsideAndTheReadableEntriesStay) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> keptKeys;
    };
    const std::string header = R"({"format":"companion-settings","version":1,"values":)";
    // In "bad entries" two of seven survive. 4294967296 is 2^32 and exceeds 32 bits, 1e300 exceeds
    // a float, "bool" is no known type, "nan" holds a string where a number belongs, and "two"
    // names two types at once. The binary case passes its length because the text begins with a
    // zero byte, which would otherwise end it.
    const Case cases[] = {
        {"not JSON", "{\"format\": tru", {}},
        {"binary", std::string("\x00\xff\xfe garbage", 12), {}},
        {"not an object", "[1, 2, 3]", {}},
        {"another format", R"({"format":"other","version":1,"values":{}})", {}},
        {"future version", R"({"format":"companion-settings","version":2,"values":{"a":{"int":1}}})", {}},
        {"bad entries",
         header + R"({"good":{"int":5},"big":{"int":4294967296},"odd":{"bool":true},)" +
             R"("nan":{"float":"x"},"huge":{"float":1e300},"two":{"int":1,"float":2},"s":{"string":"ok"}}})",
         {"good", "s"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        WriteFile(directory_ / "settings.json", c.text);
        // Made anew for each case so that the count of error lines starts from zero.
        LogCapture capture;
        {
            Settings settings(directory_);
            EXPECT_FALSE(settings.LoadError().empty()) << c.name;
            // One line per damaged file, even when several entries in it are bad.
            EXPECT_THAT(capture.ConsoleLines(LogLevel::Error), SizeIs(1)) << c.name;
            for (const std::string& key : c.keptKeys) EXPECT_TRUE(settings.HasKey(key)) << c.name << " " << key;
            // "a" is well formed but sits in a file of version 2, so nothing of that file is taken
            // over.
            EXPECT_FALSE(settings.HasKey("a"));
        }
        EXPECT_EQ(ReadFile(directory_ / "settings.json.corrupt"), c.text) << c.name << ": nothing of it is lost";
        Settings reopened(directory_);
        EXPECT_TRUE(reopened.LoadError().empty()) << c.name << ": the readable part was written back";
        for (const std::string& key : c.keptKeys) EXPECT_TRUE(reopened.HasKey(key)) << c.name << " " << key;
    }
}

TEST_F(SettingsTest, EachDamagedFileKeepsItsOwnCopy) {
    LogCapture capture;
    fs::create_directories(directory_);
    WriteFile(directory_ / "settings.json", "first damage");
    { Settings settings(directory_); }
    WriteFile(directory_ / "settings.json", "second damage");
    { Settings settings(directory_); }
    EXPECT_EQ(ReadFile(directory_ / "settings.json.corrupt"), "first damage");
    // The second copy gets a numbered name instead of overwriting the first.
    EXPECT_EQ(ReadFile(directory_ / "settings.json.corrupt-2"), "second damage");
}

// Parse reports trouble in its result and does not throw. The inputs include nesting deep enough
// to exhaust the stack of a naive recursive parser, a lone surrogate, a broken UTF-8 sequence, an
// integer far out of range and 17 MiB of spaces.
TEST_F(SettingsTest, ParseSurvivesHostileInput) {
    const std::string header = R"({"format":"companion-settings","version":1,"values":)";
    const std::string inputs[] = {
        "",
        std::string(200000, '['),
        std::string(200000, '{'),
        header + std::string(100000, '[') + std::string(100000, ']') + "}",
        header + R"({"k":{"string":"\ud800"}}})",
        std::string("{\"a\":\"\xc3\x28\"}"),
        header + R"({"k":{"int":-99999999999999999999999}}})",
        std::string(17 * 1024 * 1024, ' '),
    };
    for (const std::string& input : inputs) {
        const Settings::ParseResult result = Settings::Parse(input);
        // The message shows the first 60 characters, as some inputs are megabytes long.
        EXPECT_FALSE(result.errors.empty()) << input.substr(0, 60);
        EXPECT_THAT(result.values, IsEmpty());
    }
    // The counter-check: a parser that refused everything would pass the loop above but fail here.
    const Settings::ParseResult clean =
        Settings::Parse(Settings::Serialize({{"a", 1}, {"b", 2.5f}, {"c", std::string("x")}}));
    EXPECT_THAT(clean.errors, IsEmpty());
    EXPECT_THAT(clean.values, SizeIs(3));
}

TEST_F(SettingsTest, ValuesTheFileCannotHoldAreRefusedAndChangeNothing) {
    Settings settings(directory_);
    settings.SetFloat("f", 1.5f);
    // JSON has no form for NaN or infinity, so these are refused before anything is written.
    EXPECT_THROW(settings.SetFloat("f", std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(settings.SetFloat("f", std::numeric_limits<float>::infinity()), std::invalid_argument);
    // 0xC3 opens a two-byte UTF-8 character, but 0x28 cannot continue one.
    EXPECT_THROW(settings.SetString("s", "\xc3\x28"), SettingsError);
    EXPECT_EQ(settings.GetFloat("f"), 1.5f);
    EXPECT_FALSE(settings.HasKey("s"));
    Settings reopened(directory_);
    EXPECT_EQ(reopened.GetFloat("f"), 1.5f);
}

TEST_F(SettingsTest, TheStoreIsPrivateToItsUser) {
    Settings settings(directory_);
    settings.SetInt("a", 1);
    struct stat info {};
    ASSERT_EQ(::stat(directory_.c_str(), &info), 0);
    // The mask strips the file type bits. What remains must match exactly, so group and others get
    // no access.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(settings.FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, SaveBringsBackAFileRemovedBehindTheStoresBack) {
    Settings settings(directory_);
    settings.SetInt("a", 1);
    // Save has to write the full set of values from memory, even though none changed since the
    // last write.
    fs::remove(settings.FilePath());
    settings.Save();
    Settings reopened(directory_);
    EXPECT_EQ(reopened.GetInt("a"), 1);
}

TEST_F(SettingsTest, DefaultDirectoryFollowsTheDataDirectoryRules) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(Settings::DefaultDirectory(), fs::path("/data/home/companion"));
    }
    {
        // A relative path is ignored, and the directory under HOME is used as if the variable were
        // not set.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/user");
        EXPECT_EQ(Settings::DefaultDirectory(), fs::path("/home/user/.local/share/companion"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_THROW(Settings::DefaultDirectory(), SettingsError);
    }
}

TEST_F(SettingsTest, AnUnusableDirectoryIsReportedAndWritesFail) {
    WriteFile(root_ / "file", "not a directory");
    LogCapture capture;
    // A path below a regular file cannot be created. The constructor does not throw for this; it
    // reports through LoadError, and the later write throws.
    Settings settings(root_ / "file" / "companion");
    EXPECT_THAT(settings.LoadError(), HasSubstr("cannot create the settings directory"));
    EXPECT_THROW(settings.SetInt("a", 1), SettingsError);
    EXPECT_FALSE(settings.HasKey("a"));
}

}  // namespace
}  // namespace companion::testing
