/*
 * Turns text into a JSON value in one pass, with the parser calling a builder for each token.
 * Every value goes through put(), which hangs it in the innermost open container; containers then
 * join a stack of frames that close() pops. The builder writes refusals and repeated keys straight
 * into the caller's result, while the tree stays in root and is moved out only after a full parse.
 */
#include "platform/storage/json_read.h"

#include <utility>

namespace eng {

namespace {

using json = nlohmann::json;

/// Builds the document as the parser reports it, and stops the parser at the first container
/// that would stand deeper than the limit.
class BoundedBuilder final : public json::json_sax_t {
public:
    BoundedBuilder(int maxDepth, JsonRead& out) : maxDepth_(maxDepth), out_(out) {}

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool v) override { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(v) != nullptr; }
    bool string(string_t& v) override { return put(std::move(v)) != nullptr; }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))) != nullptr; }

    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Runs before the member's value arrives, so contains() sees only earlier members. In
    // {"a":[{"b":1,"b":2}]} the second b is recorded as a, 0, b. A key given three times is
    // recorded twice.
    bool key(string_t& k) override {
        Frame& f = open_.back();
        if (f.container->contains(k)) {
            std::vector<std::string> path;
            for (const Frame& outer : open_)
                if (&outer != &f) path.push_back(outer.step());
            path.push_back(k);
            out_.duplicates.push_back(std::move(path));
        }
        f.key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        if (out_.problem.empty()) out_.problem = "not valid JSON, or cut short";
        return false;
    }

    json root;

private:
    struct Frame {
        // Points into the tree under root. It stays valid because a parent gets no new member
        // until this frame is popped.
        json* container;
        std::string key;  // an object's: the member being read
        /// The key or index of the member being read (an array's is its last), as a path step.
        std::string step() const { return container->is_array() ? std::to_string(container->size() - 1) : key; }
    };

    json* put(json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Frame& f = open_.back();
        if (f.container->is_array()) {
            f.container->push_back(std::move(value));
            return &f.container->back();
        }
        // A key given twice keeps its last value, as every JSON reader does; it was named above.
        json& slot = (*f.container)[f.key];
        slot = std::move(value);
        return &slot;
    }

    bool open(json empty) {
        // Checked before anything is added: with maxDepth 2, "[[1]]" passes, and a third bracket
        // finds two frames open and stops the parse.
        if (int(open_.size()) >= maxDepth_) {
            out_.problem = "nested deeper than " + std::to_string(maxDepth_) + " arrays and objects";
            return false;
        }
        // Attached to its parent while still empty, so an array's size() - 1 is already this
        // child's index when step() asks.
        json* made = put(std::move(empty));
        open_.push_back({made, {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    const int maxDepth_;
    JsonRead& out_;
    std::vector<Frame> open_;
};

}  // namespace

JsonRead readJson(std::string_view bytes, int maxDepth) {
    JsonRead out;
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        out.problem = "empty";
        return out;
    }
    BoundedBuilder builder(maxDepth, out);
    // The last argument makes the parser refuse anything but whitespace after the document.
    const bool whole = json::sax_parse(bytes.begin(), bytes.end(), &builder, json::input_format_t::json, true);
    if (!whole || !out.problem.empty()) {
        // A depth refusal has already set its own reason, which must not be overwritten.
        if (out.problem.empty()) out.problem = "not valid JSON, or cut short";
        out.duplicates.clear();
        return out;
    }
    out.value = std::move(builder.root);
    return out;
}

}  // namespace eng
