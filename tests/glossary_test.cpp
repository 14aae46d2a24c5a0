// docs/glossary.md is kept true both ways: every name an entry gives is found in the code (src/,
// outside comments; for the section on the tests, in tests/ too), and every name of the code that
// is written with Turkish letters has an entry (names numbered alike, `altın1` … `altın16`, are one
// entry).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::path(TOPKULE_TEST_DIR).parent_path();

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// C++ text without its comments (string and character literals kept, so object names count).
std::string withoutComments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (s[i] == '"' || s[i] == '\'') {
            const char quote = s[i];
            out += s[i++];
            while (i < s.size() && s[i] != quote && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < s.size()) out += s[i++];
                out += s[i++];
            }
            if (i < s.size()) out += s[i++];
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool wordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

/// The words of a text: runs of letters, digits, '_' and the bytes of non-ASCII letters.
std::set<std::string> words(const std::string& s) {
    std::set<std::string> out;
    for (size_t i = 0; i < s.size();) {
        if (!wordByte(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && wordByte(static_cast<unsigned char>(s[j]))) ++j;
        out.insert(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool hasTurkishLetter(const std::string& w) {
    static const char* const kLetters[] = {"ç", "ğ", "ı", "İ", "ö", "ş", "ü", "Ç", "Ğ", "Ö", "Ş", "Ü"};
    for (const char* l : kLetters)
        if (w.find(l) != std::string::npos) return true;
    return false;
}

/// A name with every run of digits as '#': `Satınal2butonu` and `Satınal1butonu` are alike.
std::string numbered(const std::string& w) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(w[i])) != 0;
        if (!digit)
            out += w[i];
        else if (i == 0 || !std::isdigit(static_cast<unsigned char>(w[i - 1])))
            out += '#';
    }
    return out;
}

/// The texts between each pair of `open` and `close` in s (a backticked name, a quoted one).
std::vector<std::string> between(const std::string& s, char open, char close) {
    std::vector<std::string> out;
    for (size_t a = s.find(open); a != std::string::npos; a = s.find(open, a)) {
        const size_t b = s.find(close, a + 1);
        if (b == std::string::npos) break;
        out.push_back(s.substr(a + 1, b - a - 1));
        a = b + 1;
    }
    return out;
}

std::set<std::string> codeWords(const std::vector<fs::path>& folders) {
    std::set<std::string> out;
    for (const fs::path& folder : folders)
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            for (const std::string& w : words(withoutComments(readAll(e.path())))) out.insert(w);
        }
    return out;
}

struct Entry {
    std::string section;
    std::string name;
};

/// The names of the entries: the backticked names of each table row's first cell, in every
/// section but the word parts (which are pieces of names, not names).
std::vector<Entry> entries(const std::string& glossary) {
    std::vector<Entry> out;
    std::istringstream lines(glossary);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (line.rfind("## ", 0) == 0) section = line.substr(3);
        if (section.empty() || section == "Word parts that recur" || line.rfind("|", 0) != 0 ||
            line.rfind("|---", 0) == 0)
            continue;
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        for (std::string name : between(cell, '`', '`')) {
            if (name.size() > 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            out.push_back({section, name});
        }
    }
    return out;
}

TEST(Glossary, EveryEntryNamesSomethingInTheCode) {
    const std::set<std::string> src = codeWords({kRoot / "src"});
    std::set<std::string> srcAndTests = codeWords({kRoot / "tests"});
    srcAndTests.insert(src.begin(), src.end());
    std::set<std::string> numberedSrc;
    for (const std::string& w : srcAndTests) numberedSrc.insert(numbered(w));

    const std::vector<Entry> all = entries(readAll(kRoot / "docs/glossary.md"));
    ASSERT_GT(all.size(), 100u) << "the glossary's tables were not read";
    std::vector<std::string> nothing;
    for (const Entry& e : all) {
        const std::set<std::string>& pool = e.section == "Tests" ? srcAndTests : src;
        bool found = true;
        for (const std::string& w : words(e.name)) found = found && pool.count(w) > 0;
        // A numbered name made in the code from its stem ("konfeti" + n), or one of a numbered set.
        std::string stem = e.name;
        while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
        if (!found && stem != e.name) found = pool.count(stem) > 0 || numberedSrc.count(numbered(e.name)) > 0;
        if (!found) nothing.push_back(e.section + ": " + e.name);
    }
    EXPECT_TRUE(nothing.empty()) << "glossary entries that name nothing in the code:\n  " << [&] {
        std::string s;
        for (const std::string& n : nothing) s += n + "\n  ";
        return s;
    }();
}

TEST(Glossary, EveryTurkishNameOfTheCodeHasAnEntry) {
    const std::string glossary = readAll(kRoot / "docs/glossary.md");
    std::set<std::string> given;
    std::vector<std::string> names = between(glossary, '`', '`');
    std::istringstream lines(glossary);
    for (std::string line; std::getline(lines, line);)
        for (const std::string& quoted : between(line, '"', '"')) names.push_back(quoted);
    for (const std::string& name : names)
        for (const std::string& w : words(name)) {
            given.insert(numbered(w));
            // `uçanaltın1` … `uçanaltın8` also gives the stem the code numbers them from.
            if (const std::string n = numbered(w); n.size() > 1 && n.back() == '#')
                given.insert(n.substr(0, n.size() - 1));
        }

    std::vector<std::string> missing;
    for (const std::string& w : codeWords({kRoot / "src"}))
        if (hasTurkishLetter(w) && given.count(numbered(w)) == 0) missing.push_back(w);
    EXPECT_TRUE(missing.empty()) << "names of the code with no entry in docs/glossary.md:\n  " << [&] {
        std::string s;
        for (const std::string& n : missing) s += n + "\n  ";
        return s;
    }();
}

}  // namespace
