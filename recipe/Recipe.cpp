/*
 * Turns recipe text into checked steps and writes new steps back as text. Reading first scans for
 * stray non-ASCII characters, then parses the TOML, takes the top-level keys and finally builds
 * the steps, which can fall back on the top-level output folder. The first problem found ends the
 * reading with a RecipeError, in most cases with the file and line in front. Appending a step goes
 * through the same reading before anything is saved.
 */
#include "Recipe.h"

#include "text/CodePage.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include "recipe/Toml.h"

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace rs::recipe {

namespace {

// Holds just the path and its UTF-8 form for messages. The node pointers its methods pass around
// point into the parsed table, which lives only as long as Read runs.
class Reader {
public:
    Reader(std::u16string_view path) : path_(path), name_(ToUtf8(path)) {}

    [[noreturn]] void Fail(const toml::source_region& where, const std::string& what) const {
        // Gives messages such as "a.toml:12: Unknown key: x".
        throw RecipeError(name_ + ":" + std::to_string(where.begin.line) + ": " + what);
    }

    // The result is never null, as a node of another type throws. It points into the node, so
    // callers copy what they keep.
    const std::string* String(const toml::node& n, std::string_view key) const {
        const auto* s = n.as_string();
        if (!s) Fail(n.source(), std::string(key) + " takes a string");
        return &s->get();
    }

    // A path of the recipe, as the frame gets it.
    std::u16string Path(const std::string& text, std::u16string_view folder) const {
        std::u16string p = FromUtf8(text);
        if (p.empty() || folder.empty()) return p;
        const std::filesystem::path fs = files::ToPath(p);
        // Joining is only for plain relative paths. On Windows "\out" and "C:out" are not
        // absolute, yet they have a root of their own and would go wrong behind the recipe's
        // folder.
        if (fs.is_absolute() || fs.has_root_directory() || fs.has_root_name()) return p;
        return files::Join(folder, p);
    }

    // A setting's value as the command line's --set would give it.
    std::u16string Value(const toml::node& n, const std::string& name) const {
        // 5 and "5" both give the text 5, and true gives 1. Floats, dates, arrays and tables are
        // refused.
        if (const auto* s = n.as_string()) return FromUtf8(s->get());
        if (const auto* i = n.as_integer()) return FromUtf8(std::to_string(i->get()));
        if (const auto* b = n.as_boolean()) return b->get() ? u"1" : u"0";
        Fail(n.source(), name + " takes a string, a whole number or true/false");
    }

    Step ReadStep(const toml::table& t, size_t number, const Recipe& r,
                  const std::optional<std::string>& output) const {
        Step step;
        step.number = number;
        step.line = static_cast<int>(t.source().begin.line);
        const toml::node* generator = nullptr;
        const toml::node* input = nullptr;
        const toml::node* stepOutput = nullptr;
        const toml::node* set = nullptr;
        // Each allowed key leads to the pointer it fills. A pointer that is still null after the
        // loop means the key was absent, so a new key needs an entry here and a variable above.
        const std::map<std::string_view, const toml::node**> keys = {{"generator", &generator},
                                                                     {"input", &input},
                                                                     {"output", &stepOutput},
                                                                     {"set", &set}};
        for (auto&& [k, v] : t) {
            const auto it = keys.find(k.str());
            if (it == keys.end()) Fail(k.source(), "Unknown key in a step: " + std::string(k.str()));
            *it->second = &v;
        }
        if (!generator) Fail(t.source(), "A step needs a generator");
        step.generator = FindGenerator(*String(*generator, "generator"));
        if (!step.generator) Fail(generator->source(), "Unknown generator: " + *String(*generator, "generator"));
        if (!input) Fail(t.source(), "A step needs an input");
        step.inputText = *String(*input, "input");
        step.input = Path(step.inputText, r.folder);
        // The step's own output wins over the one at the top of the recipe; null means that
        // neither was given.
        const std::string* out = stepOutput ? String(*stepOutput, "output") : output ? &*output : nullptr;
        if (!out) Fail(t.source(), "A step needs an output folder: output = \"...\" in the step or at the top");
        step.output = Path(*out, r.folder);

        const GeneratorSpec& g = *step.generator;
        if (set) {
            const auto* st = set->as_table();
            if (!st) Fail(set->source(), "set takes a table of NAME = VALUE");
            for (auto&& [k, v] : *st) {
                const std::string name(k.str());
                std::u16string value = Value(v, name);
                // Checked while the line is still known, so a bad setting is reported at its key
                // before any step runs.
                if (const auto err = CheckSetting(g, name, value)) Fail(k.source(), *err);
                step.given.emplace_back(name, std::move(value));
            }
        }
        // Starts from the generator's defaults and lays the given values over them. The step thus
        // has both the full settings and, in given, just what the recipe wrote.
        step.settings = Settings(g.settings);
        ApplySettings(g, step.given, step.settings);
        return step;
    }

    Recipe Read(std::string_view text) const {
        // Comes before the parser so that a stray character, such as a typographic quote, is
        // reported by this scan's own message.
        if (const auto bad = NonAsciiOutsideStrings(text))
            throw RecipeError(name_ + ":" + std::to_string(bad->first) + ": " + bad->second);
        toml::table root;
        try {
            root = toml::parse(text, name_);
        } catch (const toml::parse_error& e) {
            Fail(e.source(), std::string(e.description()));
        }
        Recipe r;
        r.path = path_;
        r.folder = FolderOf(path_);
        std::optional<std::string> output;
        const toml::array* runs = nullptr;
        for (auto&& [k, v] : root) {
            if (k == "output") {
                output = *String(v, "output");
            } else if (k == "codepage") {
                const std::string& name = *String(v, "codepage");
                const auto page = codepage::Normalize(name);
                if (!page) Fail(v.source(), "Unsupported code page: " + name);
                r.codepage = *page;
            } else if (k == "run") {
                runs = v.as_array();
                // This check is what allows the loop below to dereference as_table() without a
                // test.
                if (!runs || !runs->is_array_of_tables()) Fail(v.source(), "run takes [[run]] tables");
            } else {
                Fail(k.source(), "Unknown key: " + std::string(k.str()));
            }
        }
        // Read after the loop, so the top-level output is known wherever its key comes in the
        // iteration. Numbers start at 1, and a recipe without any run is valid and has no steps.
        if (runs)
            for (const auto& t : *runs) r.steps.push_back(ReadStep(*t.as_table(), r.steps.size() + 1, r, output));
        return r;
    }

private:
    std::u16string path_;
    std::string name_;
};

// A path as a recipe writes it: relative to the recipe's folder (parts joined with "/") when
// it lies in that folder or in the one above, else as given.
std::string RelativeText(std::u16string_view path, std::u16string_view folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::absolute(files::ToPath(folder.empty() ? u"." : folder), ec).lexically_normal();
    const fs::path full = fs::absolute(files::ToPath(path), ec).lexically_normal();
    // Paths on different drives have no relative form, and an empty path stays empty rather than
    // turning into the current folder.
    if (ec || path.empty() || base.root_name() != full.root_name()) return ToUtf8(path);
    const fs::path relPath = full.lexically_relative(base);
    // From /r/recipes, the path /r/out becomes "../out" with one step up and is used. The path /x
    // would need "../../x", two steps up, and is written as given.
    int ups = 0;
    for (const auto& part : relPath) ups += part == "..";
    std::u16string rel = files::FromPath(relPath);
    if (rel.empty() || ups > 1) return ToUtf8(path);
    for (auto& c : rel)
        if (c == files::kSeparator) c = u'/';
    return ToUtf8(rel);
}

}  // namespace

std::optional<std::pair<int, std::string>> NonAsciiOutsideStrings(std::string_view text) {
    // The scan follows just enough TOML to know whether it is inside a string or a comment, where
    // non-ASCII text is allowed.
    enum class In { Line, Comment, Basic, Literal, LongBasic, LongLiteral } in = In::Line;
    int line = 1;
    const auto at = [&](size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            // A comment or one-line string ends with its line, so an unclosed quote can't hide the
            // lines after it. The long strings carry on.
            if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Line;
            continue;
        }
        switch (in) {
            case In::Line:
                if (static_cast<unsigned char>(c) >= 0x80) {
                    // Takes in the continuation bytes (10xxxxxx) so that the message shows the
                    // whole character: for C3 A9 both bytes are quoted.
                    size_t end = i + 1;
                    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
                    return std::pair{line, "Unexpected character '" + std::string(text.substr(i, end - i)) +
                                               "' outside a string or comment"};
                }
                // Three quotes are tested before one, or the opening of a long string would pass
                // for an empty string and a new quote. Adding 2 here and 1 in the loop steps over
                // all three.
                if (c == '#') in = In::Comment;
                else if (at(i, "\"\"\"")) in = In::LongBasic, i += 2;
                else if (c == '"') in = In::Basic;
                else if (at(i, "'''")) in = In::LongLiteral, i += 2;
                else if (c == '\'') in = In::Literal;
                break;
            case In::Comment: break;
            case In::Basic:
                // Skips the escaped character, so \" doesn't close the string. Literal strings
                // know no escapes and have no such step.
                if (c == '\\') ++i;
                else if (c == '"') in = In::Line;
                break;
            case In::Literal:
                if (c == '\'') in = In::Line;
                break;
            case In::LongBasic:
                if (c == '\\') ++i;
                else if (at(i, "\"\"\"")) in = In::Line, i += 2;
                break;
            case In::LongLiteral:
                if (at(i, "'''")) in = In::Line, i += 2;
                break;
        }
    }
    return std::nullopt;
}

std::string Step::Label() const { return "#" + std::to_string(number) + " " + generator->name + " " + inputText; }

Recipe Parse(std::string_view text, std::u16string_view path) { return Reader(path).Read(text); }

Recipe Load(std::u16string_view path) {
    std::string text;
    try {
        text = files::ReadAll(path);
    } catch (const Failure& f) {
        // Makes an unreadable file a RecipeError too, so callers have the same type to catch as
        // for bad content.
        throw RecipeError(ToUtf8(f.text()));
    }
    return Parse(text, path);
}

std::vector<std::pair<std::string, std::u16string>> ChangedSettings(const GeneratorSpec& g, const Settings& settings) {
    std::vector<std::pair<std::string, std::u16string>> out;
    for (const auto& s : g.settings)
        if (settings.Text(s.name) != s.value) out.emplace_back(s.name, settings.Text(s.name));
    return out;
}

std::string StepText(const StepDraft& draft, std::u16string_view recipeFolder) {
    toml::table set;
    // Kept inline so that it is printed as set = { ... } within the step. As a table with its own
    // header it would fall outside [[run]].
    set.is_inline(true);
    // Values are written as strings, even numbers; Reader::Value turns "5" and 5 into the same
    // text.
    for (const auto& [name, value] : draft.set) set.insert_or_assign(name, ToUtf8(value));
    toml::table step{{"generator", draft.generator},
                     {"input", RelativeText(draft.input, recipeFolder)},
                     {"output", RelativeText(draft.output, recipeFolder)}};
    if (!set.empty()) step.insert("set", std::move(set));
    std::ostringstream text;
    text << "[[run]]\n" << toml::toml_formatter(step, toml::format_flags::none) << "\n";
    return text.str();
}

void AppendStep(std::u16string_view path, const StepDraft& draft) {
    std::string text;
    if (files::FileExists(path)) text = files::ReadAll(path);
    // Ends an unfinished last line and then leaves a blank line before the new step. The old text
    // is kept byte for byte, its comments included, as nothing is formatted anew.
    if (!text.empty() && text.back() != '\n') text += "\n";
    if (!text.empty()) text += "\n";
    text += StepText(draft, FolderOf(path));
    // The result isn't needed: this throws if the old text or the new step is invalid, and the
    // file on disk then stays as it was.
    Parse(text, path);
    files::WriteAtomic(path, text);
}

}  // namespace rs::recipe
