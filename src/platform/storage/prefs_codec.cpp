// The preference file's codec: the store's values as JSON text and back.

#include "platform/storage/prefs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include "platform/storage/file_out.h"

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

/// The value of one entry, {"int": n} or {"float": x}; an error text when it is neither.
std::string valueFromJson(const nlohmann::json& entry, int& i, float& f, bool& isInt) {
    if (!entry.is_object() || entry.size() != 1) return "a value is not an object with one member";
    if (auto it = entry.find("int"); it != entry.end()) {
        isInt = true;
        if (!it->is_number_integer()) return "an \"int\" value is not an integer";
        bool fits = it->is_number_unsigned() ? it->get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max())
                                             : it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                   it->get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) return "an \"int\" value is out of range";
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
                return "a \"float\" value is a string other than inf, -inf or nan";
            return "";
        }
        if (!it->is_number()) return "a \"float\" value is not a number";
        double d = it->get<double>();
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
            return "a \"float\" value is out of range";
        }
        f = float(d);
        return "";
    }
    return "a value is neither \"int\" nor \"float\"";
}

}  // namespace

nlohmann::json PrefStore::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (value.type == Type::Int)
            out[key] = value.i;
        else
            out[key] = double(value.f);
    }
    return out;
}

std::string PrefStore::serialize() const {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (value.type == Type::Int)
            values[key] = {{"int", value.i}};
        else
            values[key] = {{"float", floatToJson(value.f)}};
    }
    nlohmann::json doc = {{"format", 1}, {"values", std::move(values)}};
    // Compact, so that a file that loaded within the bound is saved within it too.
    return doc.dump() + "\n";
}

std::string PrefStore::parse(const std::string& bytes, Values& out) const {
    if (bytes.size() > kMaxFileBytes) return "larger than " + std::to_string(kMaxFileBytes) + " bytes";
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return bytes.empty() ? "empty" : "not valid JSON, or cut short";
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || *format != 1) return "not an object with \"format\": 1";
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "no \"values\" object";
    for (const auto& [key, entry] : values->items()) {
        if (key.size() > kMaxKeyBytes) return "a key is longer than " + std::to_string(kMaxKeyBytes) + " bytes";
        Value value{Type::Int, 0, 0.0f};
        bool isInt = true;
        std::string problem = valueFromJson(entry, value.i, value.f, isInt);
        if (!problem.empty()) return problem + " (key \"" + key + "\")";
        value.type = isInt ? Type::Int : Type::Float;
        out.emplace(key, value);
    }
    return "";
}

}  // namespace eng
