#pragma once
// The device's persistent key-value settings store: 32-bit integers, 32-bit floats and strings
// under string keys, kept in one file ("settings.json") in a data directory, by default
// $XDG_DATA_HOME/companion or else ~/.local/share/companion.
//
// Every write (Set..., DeleteKey, DeleteAll, Save) is durable when it returns: the whole store is
// written to a new temporary file in the same directory, synced, renamed over the old file, and the
// directory is synced. A crash at any point before the rename leaves the previous file, so an
// acknowledged write survives and an interrupted one leaves the previous value readable. A write
// that fails throws SettingsError and leaves the store as it was.
//
// Reading: a missing file is an empty store. A file that cannot be read or is not a valid store
// gives the entries that could be read (possibly none), logs an error, and is kept beside the new
// file as "settings.json.corrupt", so nothing in it is lost by the next write. LoadError() tells
// what went wrong (a later damaged file becomes "settings.json.corrupt-2", and so on). Stale
// temporary files of an interrupted write are removed on open.
//
// A key holds one type at a time: setting another type replaces it, and reading it as another type
// gives the default. Main thread only (code elsewhere sets a field that a frame step applies).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace companion {

class Settings {
public:
    using Value = std::variant<std::int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    // What Parse made of a file's text: the entries it could read and, when anything was wrong,
    // one line per problem.
    struct ParseResult {
        Values values;
        std::vector<std::string> errors;
    };

    // Points of a write at which a test may simulate a crash by throwing from the write hook.
    enum class WriteStage { TempWritten, TempSynced, BeforeRename };

    // The default data directory; throws SettingsError when neither XDG_DATA_HOME (absolute) nor
    // HOME is set.
    static std::filesystem::path DefaultDirectory();

    // Opens (or starts) the store in directory, creating the directory if needed. Never throws for
    // a bad file; see LoadError().
    explicit Settings(std::filesystem::path directory);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    bool HasKey(std::string_view key) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, std::int32_t value);
    // A NaN or infinite value is refused with std::invalid_argument (the file format has no
    // place for it).
    void SetFloat(std::string_view key, float value);
    // Strings must be UTF-8; anything else is refused with SettingsError.
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Every write is already on disk; Save() writes the store again, which brings back a file that
    // was removed behind the store's back.
    void Save();

    const std::filesystem::path& FilePath() const { return file_; }
    // Empty when the file was missing or read cleanly.
    const std::string& LoadError() const { return loadError_; }

    // Called at each stage of every write; an exception it throws aborts the write at that point,
    // as a crash would, and comes out of the writing call. For tests.
    void SetWriteHook(std::function<void(WriteStage)> hook) { writeHook_ = std::move(hook); }

    // The file format, for the store and for fuzzing: never throws for any input.
    static ParseResult Parse(std::string_view text);
    // Throws SettingsError for a string value that is not UTF-8.
    static std::string Serialize(const Values& values);

private:
    void Load();
    // Returns 0, or the errno of a failed directory sync after the file was replaced.
    int Write(const Values& values);
    void Commit(Values values);
    const Value* Find(std::string_view key) const;

    std::filesystem::path directory_;
    std::filesystem::path file_;
    Values values_;
    std::string loadError_;
    std::function<void(WriteStage)> writeHook_;
};

}  // namespace companion
