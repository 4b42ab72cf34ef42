// The texts that go into the party archives (release/): the layout the
// party's viewers expect, and the party's facts as the show states them.
#include "party.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readText(const char* name) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../release/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lower case, every run of blanks and line ends one space: a fact may be
// broken over lines.
std::string flattened(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isspace(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += char(std::tolower(c));
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

size_t indentOf(const std::string& line) { return line.find_first_not_of(' '); }

// Lines of a paragraph (the same indent, no blank line between) broken
// before they had to be: the next line's first word would have fitted
// within the paragraph's widest line. Lines that end a sentence (or a
// clause, with a colon) and list lines (dot leaders) are left alone.
std::vector<int> earlyBreaks(const std::vector<std::string>& lines) {
    std::vector<int> found;
    for (size_t start = 0; start < lines.size();) {
        if (lines[start].find_first_not_of(' ') == std::string::npos) {
            ++start;
            continue;
        }
        size_t end = start + 1;
        while (end < lines.size() && !lines[end].empty() &&
               indentOf(lines[end]) == indentOf(lines[start]))
            ++end;
        size_t width = 0;
        for (size_t i = start; i < end; ++i) width = std::max(width, lines[i].size());
        for (size_t i = start; i + 1 < end; ++i) {
            if (lines[i].find("...") != std::string::npos ||
                std::string(".:!?").find(lines[i].back()) != std::string::npos)
                continue;
            const std::string next = lines[i + 1].substr(indentOf(lines[i + 1]));
            const std::string word = next.substr(0, next.find(' '));
            if (lines[i].size() + 1 + word.size() <= width) found.push_back(int(i) + 1);
        }
        start = end;
    }
    return found;
}

struct TextRules {
    const char* name;
    size_t maxLines, maxColumns;
    bool prose;  // paragraphs filled to their width
};

class ReleaseText : public testing::TestWithParam<TextRules> {};

// At most so many lines and columns, plain ASCII that every DOS code page
// (CP437 included) shows the same, Unix line ends (the release script
// makes them DOS ones), no tabs or trailing blanks, no word left behind.
TEST_P(ReleaseText, KeepsTheLayoutRules) {
    const TextRules rules = GetParam();
    const std::string text = readText(rules.name);
    ASSERT_FALSE(text.empty()) << rules.name << " is missing";
    EXPECT_EQ(text.back(), '\n') << rules.name << ": the last line has no line end";
    for (unsigned char c : text)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F))
            << rules.name << ": byte 0x" << std::hex << int(c) << " is not printable ASCII";
    const std::vector<std::string> lines = linesOf(text);
    EXPECT_LE(lines.size(), rules.maxLines) << rules.name;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), rules.maxColumns) << rules.name << " line " << i + 1;
        EXPECT_TRUE(lines[i].empty() || lines[i].back() != ' ')
            << rules.name << " line " << i + 1 << " ends in a blank";
    }
    if (rules.prose)
        for (int line : earlyBreaks(lines))
            ADD_FAILURE() << rules.name << " line " << line << " is broken early: \""
                          << lines[size_t(line) - 1] << "\"";
}

// Every fact of the party the show states, in each text (in any case,
// perhaps over two lines); and no date, address, mail or requirement in
// a text that the show does not state.
TEST_P(ReleaseText, StatesThePartysFacts) {
    const char* name = GetParam().name;
    const std::string text = flattened(readText(name));
    for (const char* fact : {Party::dates, Party::place, Party::web, Party::mail,
                             Party::needsWindows, Party::needsLinux, Party::needsOpenGl})
        EXPECT_NE(text.find(flattened(fact)), std::string::npos)
            << name << " does not say \"" << fact << "\"";
    struct Kind {
        const char* what;
        std::regex pattern;
        std::vector<std::string> allowed;
    };
    const Kind kinds[] = {
        {"date", std::regex(R"(\d{1,2} ?- ?\d{1,2} [a-z]+ \d{4})"), {flattened(Party::dates)}},
        {"web address", std::regex(R"(www\.[a-z0-9.-]*[a-z0-9])"), {lower(Party::web)}},
        {"mail address", std::regex(R"([a-z0-9._-]+@[a-z0-9.-]*[a-z0-9])"), {lower(Party::mail)}},
        {"Windows version", std::regex(R"(\d+-bit windows [0-9.]+( or later)?)"),
         {flattened(Party::needsWindows)}},
        {"OpenGL version", std::regex(R"(opengl \d+(\.\d+)?)"), {flattened(Party::needsOpenGl)}},
    };
    for (const Kind& kind : kinds) {
        for (std::sregex_iterator m(text.begin(), text.end(), kind.pattern), done; m != done; ++m)
            EXPECT_NE(std::find(kind.allowed.begin(), kind.allowed.end(), m->str()),
                      kind.allowed.end())
                << name << " names the " << kind.what << " \"" << m->str()
                << "\", which the show does not";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReleaseText,
                         testing::Values(TextRules{"file_id.diz", 10, 45, false},
                                         TextRules{"quarvel08.nfo", 1000, 79, true}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// The early-break rule on its own: a paragraph broken short is found, a
// full one and a list are not.
TEST(ReleaseTextRules, FindsALineBrokenEarly) {
    EXPECT_EQ(earlyBreaks({"  one two three four five", "  six seven"}), std::vector<int>{});
    EXPECT_EQ(earlyBreaks({"  one two three four five", "  six.", "  Seven"}), std::vector<int>{});
    EXPECT_EQ(earlyBreaks({"  one two three four five", "  six. Enter", "  starts it, yes."}),
              std::vector<int>{2});
    EXPECT_EQ(earlyBreaks({"  Code ...... A", "  Music ..... B", "  Art ....... C"}),
              std::vector<int>{});
}

}  // namespace
