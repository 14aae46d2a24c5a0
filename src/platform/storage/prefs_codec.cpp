#include "platform/storage/prefs_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/storage/json_read.h"

namespace eng {

namespace {

/// A float as JSON that reads back bit-identical: the shortest decimal ("37.9", not
/// 37.900001525878906) when it leads back to the same float through a double, else the exact value.
/// Non-finite floats, which JSON has no numbers for, are the strings "inf", "-inf" and "nan".
nlohmann::json floatToJson(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    auto written = std::to_chars(buf, buf + sizeof buf, v);
    double shortest = 0.0;
    auto parsed = std::from_chars(buf, written.ptr, shortest);
    if (written.ec == std::errc() && parsed.ec == std::errc() &&
        std::fabs(shortest) <= double(std::numeric_limits<float>::max()) && float(shortest) == v) {
        return shortest;
    }
    return double(v);
}

/// A value of the file as a log line shows it: its JSON, cut short past a few dozen characters.
std::string shown(const nlohmann::json& v) {
    std::string text = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

/// The value of one entry, {"int": n} or {"float": x}; what is wrong with it when it is neither,
/// holds another type or a number past what the type holds.
std::string valueFromJson(const nlohmann::json& entry, int& i, float& f, bool& isInt) {
    if (!entry.is_object() || entry.size() != 1) return "is " + shown(entry) + ", not {\"int\": n} or {\"float\": x}";
    if (auto it = entry.find("int"); it != entry.end()) {
        isInt = true;
        if (!it->is_number_integer()) return "holds " + shown(*it) + ", not an integer";
        bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                             : it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                   it->get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) return "holds " + shown(*it) + ", past the integers a value holds (-2147483648 to 2147483647)";
        i = int(it->get<int64_t>());
        return "";
    }
    if (auto it = entry.find("float"); it != entry.end()) {
        isInt = false;
        if (it->is_string()) {
            const auto& s = it->get_ref<const std::string&>();
            if (s == "inf")
                f = std::numeric_limits<float>::infinity();
            else if (s == "-inf")
                f = -std::numeric_limits<float>::infinity();
            else if (s == "nan")
                f = std::numeric_limits<float>::quiet_NaN();
            else
                return "holds " + shown(*it) + ", not a float";
            return "";
        }
        if (!it->is_number()) return "holds " + shown(*it) + ", not a float";
        double d = it->get<double>();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            return "holds " + shown(*it) + ", past what a float holds";
        f = float(d);
        return "";
    }
    return "is " + shown(entry) + ", neither an \"int\" nor a \"float\"";
}

}  // namespace

std::string prefNumberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

bool storablePrefKey(std::string_view key) {
    if (key.size() > kMaxPrefKeyBytes) return false;
    try {
        (void)nlohmann::json(std::string(key)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;  // not valid UTF-8
    }
}

std::string parsePrefs(const std::string& bytes, PrefValues& out, std::vector<PrefBadValue>& bad) {
    if (bytes.size() > kMaxPrefFileBytes) return "larger than " + std::to_string(kMaxPrefFileBytes) + " bytes";
    const JsonRead read = readJson(bytes);
    if (!read.ok()) return read.problem;
    const nlohmann::json& doc = read.value;
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || *format != 1) return "not an object with \"format\": 1";
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "no \"values\" object";
    // A key given twice: the file's shape when it is one of the top, the key's own value otherwise.
    std::vector<std::string> twice;
    for (const auto& path : read.duplicates) {
        if (path.size() == 1) return "\"" + path[0].substr(0, 40) + "\" stands twice";
        if (path[0] == "values") twice.push_back(path[1]);
    }
    for (const auto& [key, entry] : values->items()) {
        if (key.size() > kMaxPrefKeyBytes) return "a key is longer than " + std::to_string(kMaxPrefKeyBytes) + " bytes";
        if (std::find(twice.begin(), twice.end(), key) != twice.end()) {
            bad.push_back({key, "stands twice, or its value names a type twice"});
            continue;
        }
        PrefValue value;
        bool isInt = true;
        std::string problem = valueFromJson(entry, value.i, value.f, isInt);
        if (!problem.empty()) {
            bad.push_back({key, std::move(problem)});
            continue;
        }
        value.type = isInt ? PrefValue::Type::Int : PrefValue::Type::Float;
        out.emplace(key, value);
    }
    return "";
}

std::string serializePrefs(const PrefValues& values) {
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (value.type == PrefValue::Type::Int)
            entries[key] = {{"int", value.i}};
        else
            entries[key] = {{"float", floatToJson(value.f)}};
    }
    nlohmann::json doc = {{"format", 1}, {"values", std::move(entries)}};
    // Compact, so that a file that loaded within the bound is saved within it too.
    return doc.dump() + "\n";
}

}  // namespace eng
