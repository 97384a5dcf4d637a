// rowsmith-cli: every generator of the window, for scripted builds of a game's data.
#include "Build.h"
#include "Console.h"
#include "Signals.h"
#include "core/Frame.h"
#include "core/Registry.h"
#include "text/CodePage.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

constexpr int kUsage = 2;

// A failed write to standard output is not reported here; Out remembers it and ExitStatus turns it
// into the exit code.
void Write(std::FILE* f, const std::string& s) {
    if (f == stdout) rs::cli::Out(s);
    else rs::cli::Err(s);
}

// CLI11 names unexpected arguments last first; they are named here in the order given.
std::string Unexpected(const CLI::App& app) {
    // The argument true also collects what the subcommands left over, such as a stray word after a
    // generator's name.
    const std::vector<std::string> extras = app.remaining(true);
    std::string out = extras.size() > 1 ? "The following arguments were not expected:"
                                        : "The following argument was not expected:";
    for (const auto& a : extras) out += " " + a;
    return out;
}

// Messages and errors both go to standard error, so standard output carries nothing but the saved
// paths, and those only with --verbose.
struct CliReporter : rs::Reporter {
    bool verbose = false;
    void Message(const std::u16string& text) override { Write(stderr, rs::ToUtf8(text) + "\n"); }
    void Error(const std::u16string& text) override { Write(stderr, rs::ToUtf8(text) + "\n"); }
    void Saved(const std::u16string& path) override {
        if (verbose) Write(stdout, rs::ToUtf8(path) + "\n");
    }
};

std::string Quote(const std::u16string& s) { return "\"" + rs::ToUtf8(s) + "\""; }

// One heading line, then one indented line per setting. A radio setting also lists its items
// numbered from zero: items A and B end the line with " (0: A, 1: B)". A generator without a page
// gets an empty page name.
std::string Describe(const rs::GeneratorSpec& g) {
    const rs::PageSpec* p = rs::PageOf(g.name);
    const std::string page = p ? rs::ToUtf8(p->caption) : std::string();
    std::string out = g.name + "  button " + Quote(g.caption) + " of page " + "\"" + page + "\"\n";
    for (const auto& s : g.settings) {
        out += "  " + s.name + "  " + rs::KindName(s.kind) + "  " + Quote(s.value) + "  " + rs::ToUtf8(s.label);
        if (s.kind == rs::SettingKind::Radio) {
            out += " (";
            for (size_t i = 0; i < s.items.size(); ++i)
                out += (i ? ", " : "") + std::to_string(i) + ": " + rs::ToUtf8(s.items[i]);
            out += ")";
        }
        out += "\n";
    }
    return out;
}

std::string Usage() {
    return "Usage: rowsmith-cli GENERATOR --input FILE --output DIR [--set NAME=VALUE]... [--codepage NAME] [--verbose]\n"
           "       rowsmith-cli build [RECIPE] [-j N] [--force] [--watch]\n"
           "       rowsmith-cli --list\n"
           "       rowsmith-cli GENERATOR --help\n";
}

// CLI11 keeps references to these fields and fills them while parsing, so a Command must stay at
// its address once AddGenerator has bound its options.
struct Command {
    const rs::GeneratorSpec* spec = nullptr;
    CLI::App* app = nullptr;
    std::string input, output, codepage;
    std::vector<std::string> sets;
    bool verbose = false;
};

// The command line's grammar: --list, `build` and one subcommand per generator.
struct Parser {
    CLI::App app{"Rowsmith: CSV file to TORVEX data files", "rowsmith-cli"};
    bool list = false;
    std::unique_ptr<rs::cli::BuildCommand> build;
    std::vector<Command> commands;

    Parser() {
#ifdef _WIN32
        // "/list" is no option on Windows either; subcommands inherit this.
        app.allow_windows_style_options(false);
#endif
        app.set_help_flag("--help", "This help");
        app.add_flag("--list", list, "List the generators and their settings");
        // Zero subcommands must be accepted for --list alone; Main handles the case where neither
        // is given.
        app.require_subcommand(0, 1);
        build = std::make_unique<rs::cli::BuildCommand>(app);
        const auto generators = rs::Generators();
        // Room for every generator up front: a reallocation in emplace_back would move the
        // commands and leave the options bound so far pointing at freed memory.
        commands.reserve(generators.size());
        for (const rs::GeneratorSpec* g : generators) AddGenerator(*g);
    }
    // The options refer to members of this very object, so a copy would still parse into the
    // original.
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void AddGenerator(const rs::GeneratorSpec& g) {
        Command& c = commands.emplace_back();
        c.spec = &g;
        c.app = app.add_subcommand(g.name, "Button \"" + rs::ToUtf8(g.caption) + "\"");
        c.app->set_help_flag("--help", "This generator's settings");
        c.app->add_option("--input", c.input, "Input CSV file")->required();
        c.app->add_option("--output", c.output, "Output folder")->required();
        // A vector option would otherwise take several values in a row. Here each --set takes
        // exactly one, and repeated ones are appended in the order given.
        c.app->add_option("--set", c.sets, "NAME=VALUE: a setting, by its control name")->allow_extra_args(false);
        c.app->add_option("--codepage", c.codepage, "windows-NNN or utf-8");
        c.app->add_flag("--verbose", c.verbose, "List the files written");
    }

    // The generator's subcommand given, if any.
    const Command* Given() const {
        for (const auto& c : commands)
            if (c.app->parsed()) return &c;
        return nullptr;
    }

    // Parses args; an exit code when that already ends the program (help, a usage error).
    std::optional<int> Parse(std::vector<std::string> args) {
        if (args.empty()) {
            Write(stderr, Usage());
            return kUsage;
        }
        try {
            // CLI11 takes a vector of arguments in reverse order and consumes it from the back.
            std::reverse(args.begin(), args.end());
            app.parse(args);
        } catch (const CLI::CallForHelp&) {
            const Command* c = Given();
            Write(stdout, c ? Describe(*c->spec) : Usage());
            return 0;
        } catch (const CLI::ExtrasError&) {
            Write(stderr, Unexpected(app) + "\n" + Usage());
            return kUsage;
        } catch (const CLI::ParseError& e) {
            // ParseError is the base of the two exceptions above, so this handler has to come
            // last. It gets the remaining usage errors, such as a missing --input.
            Write(stderr, std::string(e.what()) + "\n" + Usage());
            return kUsage;
        }
        return std::nullopt;
    }
};

int List(const Parser& p) {
    // Without a filter, get_subcommands returns those found on the command line, so "--list build"
    // is a usage error.
    if (!p.app.get_subcommands().empty()) {
        Write(stderr, Usage());
        return kUsage;
    }
    std::string out;
    for (const Command& c : p.commands) out += Describe(*c.spec);
    Write(stdout, out);
    return 0;
}

// The run a generator's subcommand asks for; an exit code when it cannot be made.
std::variant<rs::RunRequest, int> Request(const Command& cmd) {
    if (cmd.app->count("--codepage") > 0) {  // an empty name is no page either
        const auto page = rs::codepage::Normalize(cmd.codepage);
        if (!page) {
            Write(stderr, "Unsupported code page: " + cmd.codepage + "\n");
            return kUsage;
        }
        rs::codepage::SetAnsi(*page);
    }
    const rs::GeneratorSpec& g = *cmd.spec;
    // Paths are bytes: what is not UTF-8 in them comes back unchanged when the files are opened.
    rs::RunRequest request{rs::FromPathBytes(cmd.input), rs::FromPathBytes(cmd.output), rs::Settings(g.settings)};
    // Every pair is checked before ApplySettings sees any, so one bad --set ends the command with
    // nothing applied. A name given twice stays in the list twice, in order.
    std::vector<std::pair<std::string, std::u16string>> values;
    for (const auto& set : cmd.sets) {
        // Only the first '=' splits: "A=b=c" sets A to "b=c", and "A=" gives an empty value.
        const size_t eq = set.find('=');
        if (eq == std::string::npos) {
            Write(stderr, "--set takes NAME=VALUE, not \"" + set + "\"\n");
            return kUsage;
        }
        values.emplace_back(set.substr(0, eq), rs::FromUtf8(set.substr(eq + 1)));
        if (const auto err = rs::CheckSetting(g, values.back().first, values.back().second)) {
            Write(stderr, *err + "\n");
            return kUsage;
        }
    }
    rs::ApplySettings(g, values, request.settings);
    return request;
}

int RunGenerator(const Command& cmd, const rs::RunRequest& request) {
    CliReporter reporter;
    reporter.verbose = cmd.verbose;
    rs::Sheet slCSVFile;
    // Any status but Ok becomes 1, which keeps a failed run apart from a usage error, 2.
    return rs::Run(*cmd.spec, request, slCSVFile, reporter) == rs::RunStatus::Ok ? 0 : 1;
}

int Main(std::vector<std::string> args) {
    Parser p;
    // Tests whether a code is present, not its value: the 0 that help returns ends the program
    // too.
    if (const auto done = p.Parse(std::move(args))) return *done;
    if (p.list) return List(p);
    if (p.build->Parsed()) return p.build->Run();
    const Command* cmd = p.Given();
    if (!cmd) {
        Write(stderr, Usage());
        return kUsage;
    }
    const auto request = Request(*cmd);
    if (const int* code = std::get_if<int>(&request)) return *code;
    return RunGenerator(*cmd, std::get<rs::RunRequest>(request));
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, so that no save can start before the handlers are in place.
    rs::cli::InstallSignalHandlers();
    std::vector<std::string> args;
#ifdef _WIN32
    // In text mode the C runtime would write each "\n" as "\r\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int wargc = 0;
    // argv holds the arguments in the ANSI code page, which loses characters outside it, so the
    // UTF-16 command line is split again. Should that fail, args stays empty and Parse shows the
    // usage.
    wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    for (int i = 1; wargv && i < wargc; ++i) {
        const std::wstring w(wargv[i]);
        // wchar_t is a UTF-16 unit on Windows, so copying unit by unit keeps surrogate pairs
        // intact.
        args.push_back(rs::ToUtf8(std::u16string(w.begin(), w.end())));
    }
    if (wargv) LocalFree(wargv);
    (void)argc;
    (void)argv;
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    try {
        // ExitStatus runs after Main has written everything; a run that ends with 0 but could not
        // write its output to a full disk returns 1.
        return rs::cli::ExitStatus(Main(std::move(args)));
    } catch (const std::exception& e) {
        Write(stderr, std::string(e.what()) + "\n");
        return 1;
    }
}
