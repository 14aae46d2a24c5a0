#pragma once
// The preference file's bytes and the store's values, each way: {"format": 1, "values": {"<key>":
// {"int": n} or {"float": x}, ...}}. Which file, and what a key may hold, are the store's
// (prefs.h); nothing here touches a file.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

/// The one bound of the file, read or written: a file larger than this, or holding a key longer
/// than kMaxPrefKeyBytes, is damaged.
inline constexpr size_t kMaxPrefFileBytes = size_t(1) << 20;
inline constexpr size_t kMaxPrefKeyBytes = 1024;

/// One value of the store: an integer or a float.
struct PrefValue {
    enum class Type { Int, Float };
    Type type = Type::Int;
    int i = 0;
    float f = 0.0f;
};

struct PrefKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
/// The values under their keys, found by a string_view as well.
using PrefValues = std::unordered_map<std::string, PrefValue, PrefKeyHash, std::equal_to<>>;

/// A key of the file whose value is not taken, and why ("holds 1.5, not an integer").
struct PrefBadValue {
    std::string key;
    std::string problem;
};

/// Reads the file's bytes into values; the reason when the file as a whole is damaged (larger than
/// the bound, not JSON, nested too deep, of another shape, "format" or "values" given twice, a key
/// past its bound), and then out and bad are to be thrown away. A key whose value cannot be read
/// (of another shape, another type, a number past its type, given twice) is left out of out and
/// added to bad.
std::string parsePrefs(const std::string& bytes, PrefValues& out, std::vector<PrefBadValue>& bad);

/// The file's bytes for these values, compact, so that a file that loaded within the bound is
/// saved within it too. A float reads back bit for bit.
std::string serializePrefs(const PrefValues& values);

/// Only keys parsePrefs() takes back may be written, or one bad key would cost the whole file:
/// false for a key past kMaxPrefKeyBytes or not valid UTF-8.
bool storablePrefKey(std::string_view key);

/// A number as the store's log lines show it ("%.9g": enough for a float to read back).
std::string prefNumberText(double v);

}  // namespace eng
