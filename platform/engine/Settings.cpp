/*
 * Keeps typed settings in a map in memory and mirrors them in one JSON file that is replaced whole
 * on each write. Construction loads that file through Parse; a damaged one is moved aside and the
 * entries that could be read are written back. Getters read the map alone. Setters change a copy
 * of the map and hand it to Commit, which writes the copy to disk before it becomes the store.
 * Problems found in a stored file are logged and kept in loadError_, while a failed save reaches
 * the caller as an exception.
 */
#include "platform/engine/Settings.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/async/MainThread.h"
#include "platform/engine/SettingsError.h"
#include "platform/log/Log.h"

namespace companion {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kFileName = "settings.json";
constexpr const char* kCorruptSuffix = ".corrupt";
// Load deletes whatever in the directory starts with this prefix. Neither settings.json nor its
// .corrupt copies match it, and a changed name must keep it that way.
constexpr const char* kTempPrefix = "settings.json.tmp-";
constexpr const char* kFormatName = "companion-settings";
// Parse accepts exactly this number, so raising it makes existing files count as damaged unless
// Parse also learns to read the old format.
constexpr int kFormatVersion = 1;
// Far above anything the app stores; a bigger file is not ours and is not read into memory.
constexpr std::uintmax_t kMaximumFileSize = 16u * 1024u * 1024u;

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes and removes a temporary file unless the write got as far as renaming it.
class TempFile {
public:
    explicit TempFile(const fs::path& directory) {
        std::string pattern = (directory / (std::string(kTempPrefix) + "XXXXXX")).string();
        // mkostemp replaces the six X characters in place, which is why the pattern is a writable
        // string and holds the real path afterwards. The file is created for the owner alone, and
        // the rename carries that mode over to the settings file.
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) throw SettingsError("cannot create a temporary settings file: " + ErrnoText(errno));
        path_ = pattern;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }

    // One write may take fewer bytes than asked: if 4 of 10 are taken, data moves on by 4 and the
    // loop goes round for the other 6. A call interrupted by a signal before it wrote anything is
    // repeated.
    void WriteAll(std::string_view text) {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                throw SettingsError("cannot write the settings file: " + ErrnoText(errno));
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    void Sync() {
        if (::fsync(fd_) != 0) throw SettingsError("cannot sync the settings file: " + ErrnoText(errno));
    }
    void Close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor does not close the same descriptor again
        // when this one reports an error.
        fd_ = -1;
        if (::close(fd) != 0) throw SettingsError("cannot close the settings file: " + ErrnoText(errno));
    }
    void RenameTo(const fs::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            throw SettingsError("cannot replace the settings file: " + ErrnoText(errno));
        }
        // Set after the rename succeeded; until then the destructor still removes the temporary
        // file.
        renamed_ = true;
    }

private:
    int fd_ = -1;
    std::string path_;
    bool renamed_ = false;
};

// The rename is only durable once the directory entry itself is on disk.
// Returns 0, or the errno of the failure.
int SyncDirectory(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // The errno is saved here because the close below may overwrite it.
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

// Two errors "a" and "b" become "a; b"; an empty list gives an empty string.
std::string JoinErrors(const std::vector<std::string>& errors) {
    std::string joined;
    for (const std::string& error : errors) {
        if (!joined.empty()) joined += "; ";
        joined += error;
    }
    return joined;
}

}  // namespace

// An absolute XDG_DATA_HOME of /data gives /data/companion. If it is unset, empty or relative, a
// HOME of /home/u gives /home/u/.local/share/companion. An empty HOME counts as unset.
fs::path Settings::DefaultDirectory() {
    // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "companion";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "companion";
    }
    throw SettingsError("no data directory for the settings: neither XDG_DATA_HOME nor HOME is set");
}

// Members are initialized in declaration order, so directory_ must be declared before file_, which
// is built from it. A file that does not parse does not make construction fail, because Load
// records the problem and goes on.
Settings::Settings(fs::path directory) : directory_(std::move(directory)), file_(directory_ / kFileName) {
    COMPANION_ASSERT_MAIN_THREAD();
    Load();
}

// Reports bad content through errors instead of throwing. A fault in the outer structure returns
// no values at all, while a fault in one entry drops that entry and keeps the others, so a result
// can hold both values and errors.
Settings::ParseResult Settings::Parse(std::string_view text) {
    ParseResult result;
    if (text.size() > kMaximumFileSize) {
        result.errors.push_back("the settings file is too large");
        return result;
    }
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        result.errors.push_back("the settings file is not valid JSON (at byte " + std::to_string(error.byte) + ")");
        return result;
    } catch (const std::exception&) {
        result.errors.push_back("the settings file is not valid JSON");
        return result;
    }
    if (!root.is_object()) {
        result.errors.push_back("the settings file does not hold a JSON object");
        return result;
    }
    const auto format = root.find("format");
    const auto version = root.find("version");
    if (format == root.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName) {
        result.errors.push_back("the settings file is not a companion settings store");
        return result;
    }
    if (version == root.end() || !version->is_number_integer() || version->get<std::int64_t>() != kFormatVersion) {
        result.errors.push_back("the settings file has an unknown format version");
        return result;
    }
    const auto values = root.find("values");
    if (values == root.end() || !values->is_object()) {
        result.errors.push_back("the settings file has no values object");
        return result;
    }
    // Problems name an entry by its position: a key from a damaged file is not fit for a log line.
    std::size_t position = 0;
    // A nlohmann::json object is walked in key order, not in file order: with keys "b" and "a" in
    // the file, entry 1 is "a". Skipped entries are counted as well.
    for (const auto& [key, entry] : values->items()) {
        ++position;
        const std::string where = "entry " + std::to_string(position);
        // Each value is wrapped in an object whose one member names its type, as in {"int": 5}.
        if (!entry.is_object() || entry.size() != 1) {
            result.errors.push_back(where + " is not a single typed value");
            continue;
        }
        const auto member = entry.begin();
        const std::string& type = member.key();
        const Json& value = member.value();
        if (type == "int") {
            if (value.is_number_integer()) {
                // The parser stores non-negative integers as unsigned, and these must be compared
                // as such: 18446744073709551615 read as a signed 64-bit number would be -1 and
                // seem to fit. 2147483647 passes, 2147483648 does not, and -2147483648 passes
                // through the signed branch.
                const bool fits = value.is_number_unsigned()
                                      ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                                      : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                            value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
                if (fits) {
                    result.values[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
                    continue;
                }
            }
            result.errors.push_back(where + " is not a 32-bit integer");
        } else if (type == "float") {
            // Whole numbers are accepted here too, so {"float": 1} loads as 1.0.
            if (value.is_number()) {
                const double number = value.get<double>();
                // The range is checked before the cast, since converting a double beyond the float
                // range is undefined behavior; 1e39 is refused here.
                if (std::isfinite(number) && std::fabs(number) <= std::numeric_limits<float>::max()) {
                    result.values[key] = static_cast<float>(number);
                    continue;
                }
            }
            result.errors.push_back(where + " is not a 32-bit float");
        } else if (type == "string") {
            if (value.is_string()) {
                result.values[key] = value.get<std::string>();
                continue;
            }
            result.errors.push_back(where + " is not a string");
        } else {
            result.errors.push_back(where + " has an unknown type");
        }
    }
    return result;
}

// Writes the layout Parse reads, so a change to either must be matched in the other. The type tag
// keeps a float 1.0 from coming back as an int.
std::string Settings::Serialize(const Values& values) {
    Json entries = Json::object();
    for (const auto& [key, value] : values) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            entries[key] = {{"int", *number}};
        } else if (const auto* real = std::get_if<float>(&value)) {
            // A float widens to a double exactly, so the written text reads back as the same
            // float: 0.1f is stored as 0.10000000149011612.
            entries[key] = {{"float", *real}};
        } else {
            entries[key] = {{"string", std::get<std::string>(value)}};
        }
    }
    Json root = {{"format", kFormatName}, {"version", kFormatVersion}, {"values", std::move(entries)}};
    try {
        // dump throws type_error when it meets a string that is not UTF-8, so bad text shows up
        // here rather than when the value is set in the map.
        return root.dump(2) + "\n";
    } catch (const Json::type_error&) {
        throw SettingsError("a settings key or string value is not valid UTF-8");
    }
}

// Runs once, from the constructor, and fills values_ with whatever can be read. If the directory
// cannot be created, the store starts empty with loadError_ set.
void Settings::Load() {
    std::error_code error;
    // True just when the directory was made by this call, so one that already existed keeps its
    // permissions.
    const bool created = fs::create_directories(directory_, error);
    if (error) {
        loadError_ = "cannot create the settings directory " + directory_.string() + ": " + error.message();
        Log::Error(loadError_);
        return;
    }
    // The store holds the user's data (the conversation history among it): owner only.
    if (created) fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::replace, error);

    // Clears temporary files left behind when a process ended before its rename. If the directory
    // cannot be listed, the loop does not run.
    for (const auto& entry : fs::directory_iterator(directory_, error)) {
        if (entry.path().filename().string().starts_with(kTempPrefix)) fs::remove(entry.path(), error);
    }

    // No file yet is a normal first start: the store is empty and loadError_ is not set.
    if (!fs::exists(file_, error)) return;
    std::vector<std::string> problems;
    const std::uintmax_t size = fs::file_size(file_, error);
    if (error) {
        problems.push_back("cannot read the settings file: " + error.message());
    } else if (size > kMaximumFileSize) {
        problems.push_back("the settings file is too large");
    } else {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in.good() && !in.eof()) {
            problems.push_back("cannot read the settings file");
        } else {
            ParseResult parsed = Parse(text.str());
            // Taken even when there are errors, so one bad entry does not cost the user the rest.
            values_ = std::move(parsed.values);
            problems = std::move(parsed.errors);
        }
    }
    if (problems.empty()) return;

    // An earlier damaged file keeps its own copy.
    fs::path kept = file_.string() + kCorruptSuffix;
    // The first free name is used: settings.json.corrupt, then settings.json.corrupt-2, then -3
    // and so on.
    for (int copy = 2; fs::exists(kept) && copy < 1000; ++copy) {
        kept = file_.string() + kCorruptSuffix + "-" + std::to_string(copy);
    }
    // The damaged file has to be moved before Write, which would replace it. If the move fails,
    // Load returns without writing, so the file stays where it is and the readable values are held
    // in memory.
    fs::rename(file_, kept, error);
    loadError_ = JoinErrors(problems);
    if (error) {
        Log::Error("Settings: " + loadError_ + "; could not keep it aside (" + error.message() + ")");
        return;
    }
    Log::Error("Settings: " + loadError_ + "; the file was kept as " + kept.string());
    // Put what could be read back in place, so a crash before the next write does not hide it.
    try {
        if (Write(values_) != 0) Log::Error("Settings: the repaired settings file may not be durable yet");
    } catch (const std::exception& writeError) {
        Log::Error(std::string("Settings: ") + writeError.what());
    }
}

// Returns 0, or the errno of a failed directory sync after the file was already replaced. Earlier
// failures throw and leave the old file in place, with the temporary one removed by its
// destructor.
int Settings::Write(const Values& values) {
    // Done before the temporary file exists, so text that cannot be serialized fails without
    // touching the disk.
    const std::string text = Serialize(values);
    {
        // Created in the target directory because rename cannot move a file across file systems.
        TempFile temp(directory_);
        temp.WriteAll(text);
        if (writeHook_) writeHook_(WriteStage::TempWritten);
        // Must come before the rename: otherwise a power cut could leave the new name pointing at
        // data that did not reach the disk.
        temp.Sync();
        if (writeHook_) writeHook_(WriteStage::TempSynced);
        temp.Close();
        if (writeHook_) writeHook_(WriteStage::BeforeRename);
        temp.RenameTo(file_);
    }
    return SyncDirectory(directory_);
}

// The point where setters, deletes and Save meet, and each call rewrites the whole file. When it
// throws for the directory sync, the new values are already in effect.
void Settings::Commit(Values values) {
    COMPANION_ASSERT_MAIN_THREAD();
    // Anything thrown before the rename leaves both the file and the store as they were.
    const int syncError = Write(values);
    // Past the rename the file holds the new values, so the store follows the file even if the
    // directory could not be synced; the caller still learns the write may not survive a power cut.
    values_ = std::move(values);
    if (syncError != 0) {
        throw SettingsError("the settings file was replaced but its directory could not be synced: " +
                            ErrnoText(syncError));
    }
}

// The pointer leads into values_ and is good until the next Commit replaces the map, so the
// getters copy the value out at once.
const Settings::Value* Settings::Find(std::string_view key) const {
    COMPANION_ASSERT_MAIN_THREAD();
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Settings::HasKey(std::string_view key) const { return Find(key) != nullptr; }

// Types are not converted: a key stored as a float gives the default here, even if it holds 2.0.
// HasKey still returns true for it.
std::int32_t Settings::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return number != nullptr ? *number : defaultValue;
}

float Settings::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<float>(value) : nullptr;
    return number != nullptr ? *number : defaultValue;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string(defaultValue);
}

// The change is made on a copy, so a failed write leaves values_ alone. An existing value is
// replaced whatever its type was.
void Settings::SetInt(std::string_view key, std::int32_t value) {
    Values next = values_;
    next.insert_or_assign(std::string(key), value);
    Commit(std::move(next));
}

void Settings::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity; the library would write null, which Parse then rejects as not a
    // float.
    if (!std::isfinite(value)) throw std::invalid_argument("a stored float must be a finite number");
    Values next = values_;
    next.insert_or_assign(std::string(key), value);
    Commit(std::move(next));
}

void Settings::SetString(std::string_view key, std::string_view value) {
    Values next = values_;
    next.insert_or_assign(std::string(key), std::string(value));
    Commit(std::move(next));
}

void Settings::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // A missing key costs no file write.
    if (it == values_.end()) return;
    Values next = values_;
    next.erase(std::string(key));
    Commit(std::move(next));
}

// The file stays, with an empty values object.
void Settings::DeleteAll() { Commit({}); }

// Writes even when nothing changed, which gives a caller a way to repeat a directory sync that
// failed.
void Settings::Save() { Commit(values_); }

}  // namespace companion
