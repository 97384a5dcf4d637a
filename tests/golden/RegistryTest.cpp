// The whole registry that the window and the command line are built from, against its dump in
// registry.txt: pages, buttons, settings with kinds, defaults, labels, hints, items, presets,
// and the pages' own texts. ROWSMITH_UPDATE_GOLDENS=1 rewrites the dump; review its diff.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

namespace rs::test {
namespace {

const std::filesystem::path kDump = std::filesystem::path(ROWSMITH_SOURCE_DIR) / "tests" / "golden" / "registry.txt";

// A text in double quotes, line ends and other control characters escaped.
std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    // The bytes are taken as unsigned so that those of a multi-byte UTF-8 character, 0x80 and up,
    // count as large numbers below and are copied as they are; a signed char would make them
    // negative and so less than 0x20.
    for (unsigned char c : ToUtf8(text)) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            // Doubled, so that a backslash followed by n in the text does not read like an escaped
            // line end.
            case '\\': out += "\\\\"; break;
            default:
                // Two hex digits, high half first: 0x1B gives 1 and 11, written \x1B.
                if (c < 0x20) {
                    static const char digits[] = "0123456789ABCDEF";
                    out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void DumpSetting(std::ostream& o, const SettingSpec& s) {
    o << "    setting " << s.name << " " << KindName(s.kind) << " " << Quoted(s.value) << " label " << Quoted(s.label);
    // An empty hint or note leaves no trace, while the value and the label are written even when
    // empty.
    if (!s.hint.empty()) o << " hint " << Quoted(s.hint);
    if (!s.note.empty()) o << " note " << Quoted(s.note);
    o << "\n";
    for (const auto& item : s.items) o << "      item " << Quoted(item) << "\n";
    for (size_t i = 0; i < s.presets.size(); ++i) {
        o << "      preset " << i << ":";
        for (const auto& [name, value] : s.presets[i]) o << " " << name << "=" << Quoted(value);
        o << "\n";
    }
    for (const auto& q : s.quick) o << "      quick " << q.control << " " << Quoted(q.caption) << "\n";
    if (!s.spinner.empty()) o << "      spinner " << s.spinner << " " << s.spinMin << ".." << s.spinMax << "\n";
}

void DumpGenerator(std::ostream& o, const GeneratorSpec& g) {
    o << "  generator " << g.name << "\n";
    // NO-RUN marks a generator whose `run` is unset, so a registration without it shows in the
    // dump.
    o << "    button " << g.button << " " << Quoted(g.caption) << " handler " << g.handler
      << (g.ownInputList ? " own-input-list" : "") << (g.run ? "" : " NO-RUN") << "\n";
    if (!g.helpButton.empty() || !g.helpText.empty())
        o << "    help " << g.helpButton << " " << Quoted(g.helpText) << "\n";
    for (const auto& s : g.settings) DumpSetting(o, s);
    for (const auto& t : g.texts)
        o << "    " << (t.kind == PageText::Kind::Label ? "label " : "note ") << t.control << " " << Quoted(t.text)
          << "\n";
}

std::string Dump() {
    std::ostringstream o;
    o << "generators";
    for (const GeneratorSpec* g : Generators()) o << " " << g->name;
    o << "\n";
    // Names met on a page; what is left over is listed at the end, so a generator missing from the
    // pages still shows.
    std::set<std::string> shown;
    for (const PageSpec& p : Pages()) {
        o << "page " << p.control << " " << Quoted(p.caption) << "\n";
        for (const auto& name : p.generators) {
            const GeneratorSpec* g = FindGenerator(name);
            // A page may name a generator that is not registered; the dump says so and goes on,
            // since there is no spec to follow.
            if (!g) {
                o << "  generator " << name << " NOT REGISTERED\n";
                continue;
            }
            shown.insert(name);
            DumpGenerator(o, *g);
        }
    }
    for (const GeneratorSpec* g : Generators())
        if (!shown.count(g->name)) o << "on no page: " << g->name << "\n";
    return o.str();
}

TEST(Registry, MatchesItsDump) {
    const std::string now = Dump();
    const char* update = std::getenv("ROWSMITH_UPDATE_GOLDENS");
    // Only the exact value 1 rewrites. The write comes before the comparison, which then reads
    // back the new dump.
    if (update && std::string(update) == "1") WriteBytes(kDump, now);
    EXPECT_EQ(now, ReadBytes(kDump));
}

// The README's table of generators, row by row: the `names` of its first cell in the command
// line's order, its second cell naming their page first and then each one's button.
TEST(Registry, TheReadmeTableListsEveryGenerator) {
    std::istringstream readme(ReadBytes(std::filesystem::path(ROWSMITH_SOURCE_DIR) / "README.md"));
    std::string line;
    // Skips to the table's heading. If the text ends first, getline leaves the stream failed,
    // which the assertion below catches.
    while (std::getline(readme, line) && line.rfind("| Generator | Page, button |", 0) != 0) {
    }
    ASSERT_TRUE(readme) << "README.md has no table of generators";
    // This line starts with "|-", not "| ", so left unread it would end the loop below at once.
    std::getline(readme, line);  // |---|---|
    const std::regex name("`([a-z0-9-]+)`"), quoted("\"([^\"]*)\"");
    std::vector<std::string> listed;
    while (std::getline(readme, line) && line.rfind("| ", 0) == 0) {
        const size_t split = line.find(" | ", 2);
        ASSERT_NE(split, std::string::npos) << line;
        const std::string names = line.substr(2, split), where = line.substr(split + 3);
        std::vector<std::string> texts;
        for (std::sregex_iterator q(where.begin(), where.end(), quoted), end; q != end; ++q) texts.push_back((*q)[1]);
        for (std::sregex_iterator n(names.begin(), names.end(), name), end; n != end; ++n) {
            listed.push_back((*n)[1]);
            SCOPED_TRACE(line);
            const GeneratorSpec* g = FindGenerator(listed.back());
            ASSERT_NE(g, nullptr) << listed.back() << " is not a generator";
            const PageSpec* page = PageOf(g->name);
            ASSERT_NE(page, nullptr);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts.front(), ToUtf8(page->caption));
            // The search starts after the first text, so that the page's caption cannot pass for
            // the button's; the check above that `texts` is not empty keeps begin() + 1 in range.
            EXPECT_NE(std::find(texts.begin() + 1, texts.end(), ToUtf8(g->caption)), texts.end())
                << "the button of " << g->name;
        }
    }
    std::vector<std::string> registered;
    for (const GeneratorSpec* g : Generators()) registered.push_back(g->name);
    // Whole vectors are compared, so a wrong order or a name listed twice fails as well as a
    // missing one.
    EXPECT_EQ(listed, registered);
}

}  // namespace
}  // namespace rs::test
