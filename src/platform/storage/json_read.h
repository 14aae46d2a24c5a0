#pragma once
// The one JSON reader of the program's files (the preference file, the sound switch's file, and
// any file that comes later). It refuses nesting past a small fixed depth before building
// anything, so a short file of brackets can neither eat the memory nor the stack, and it names
// every key that stands twice in one object instead of silently keeping one of them.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

/// How many arrays and objects a file of the program may hold inside one another ("[[1]]" holds
/// two). The program's own files need 3.
inline constexpr int kMaxJsonDepth = 16;

struct JsonRead {
    /// The document; discarded when refused.
    nlohmann::json value = nlohmann::json(nlohmann::json::value_t::discarded);
    /// Why it was refused ("" when it was not): empty, not JSON, cut short, or nested too deep.
    std::string problem;
    /// Each key that stood more than once in its object, as the keys (and array indexes, as
    /// decimal text) that lead to it from the top; the document keeps its last value.
    std::vector<std::vector<std::string>> duplicates;

    bool ok() const { return problem.empty(); }
};

/// Reads bytes as one JSON document with at most maxDepth arrays and objects inside one another.
JsonRead readJson(std::string_view bytes, int maxDepth = kMaxJsonDepth);

}  // namespace eng
