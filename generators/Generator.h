#pragma once
// What a generator is: its settings, its outputs, how it reports, and its registry entry.
#include "text/Fields.h"
#include "text/Files.h"
#include "text/LineList.h"
#include "text/OutputWriter.h"
#include "text/Sheet.h"

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

enum class SettingKind { Column, Number, Text, Check, Radio };
const char* KindName(SettingKind k);

struct QuickButton {
    std::string control;     // "sbmdl"
    std::u16string caption;  // "mdl": pressing it sets the field to this text
};

struct SettingSpec {
    SettingSpec() = default;
    SettingSpec(std::string name_, std::u16string label_, std::u16string value_, SettingKind kind_ = SettingKind::Text,
                std::u16string hint_ = {})
        : name(std::move(name_)), label(std::move(label_)), value(std::move(value_)), kind(kind_), hint(std::move(hint_)) {}

    std::string name;         // control name: edStartLine, ckOnlyAlias, rgGame ...
    std::u16string label;     // caption of its label, check box or radio group
    std::u16string value;     // default: field text; "1"/"0" for a check box; item index for a radio group
    SettingKind kind = SettingKind::Text;
    std::u16string hint;      // tooltip
    std::u16string note;      // a second label below the field
    std::vector<std::u16string> items;  // radio items
    // Radio groups that load presets: per item, the fields it sets.
    std::vector<std::vector<std::pair<std::string, std::u16string>>> presets;
    std::vector<QuickButton> quick;
    std::string spinner;      // up-down control bound to the field, with its range
    int spinMin = 0, spinMax = 0;
};

// A text of the page that only the window shows (labels and notes read by nothing).
struct PageText {
    enum class Kind { Label, Note } kind = Kind::Label;
    std::string control;
    std::u16string text;
};

// The settings record of a run: the text of every field, by control name.
class Settings {
public:
    Settings() = default;
    explicit Settings(const std::vector<SettingSpec>& specs);

    const std::u16string& Text(std::string_view name) const;
    bool Checked(std::string_view name) const { return Text(name) == u"1"; }
    int Index(std::string_view name) const;
    // Column, line and count settings: STI with errors hidden, default 0.
    int Number(std::string_view name) const;
    void Set(std::string_view name, std::u16string value);
    bool Has(std::string_view name) const { return values_.count(std::string(name)) > 0; }

private:
    std::map<std::string, std::u16string, std::less<>> values_;
};

// One output file of a run: its name in the output folder and its lines.
struct Output {
    std::u16string name;
    LineList lines;
};
using Outputs = std::vector<Output>;

// The outputs of a generator that writes one file.
inline Outputs OneOutput(std::u16string name, LineList lines) {
    Outputs out;
    out.push_back({std::move(name), std::move(lines)});
    return out;
}

// How a run reaches the user; the window shows modal boxes, the command line writes to stderr.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void Message(const std::u16string& text) = 0;  // modal message box
    virtual void Error(const std::u16string& text) = 0;    // default error report
    virtual void Saved(const std::u16string& path) { (void)path; }
    // Rows walked of the sheet's rows, now and then during a run; may throw RunAborted to stop the run.
    virtual void Progress(long long walked, long long rows) { (void)walked, (void)rows; }
    // Just before a save replaces its target: a recipe build waits here for the step's turn,
    // and may throw RunRestart.
    virtual void Saving(const std::u16string& path) { (void)path; }
};

// Thrown by a generator that has shown its own message and ends the run as failed.
struct RunAborted {};
// Thrown by Reporter::Saving to abandon a run that must start again; the frame lets it through.
struct RunRestart {};

class RunContext {
public:
    RunContext(std::u16string outputFolder, Reporter& reporter);
    ~RunContext();
    const std::u16string& OutputFolder() const { return folder_; }
    // Shows a message once the files saved before it are in place.
    void Message(const std::u16string& text);
    // Saves now, as output folder + separator + name (the one save path of every run).
    void Save(std::u16string_view name, const LineList& lines);
    // Writes now; the file replaces its target with the others of its batch, at the latest on
    // CommitSaves. For runs that save thousands of files: one flush for a whole batch.
    void SaveInBatch(std::u16string_view name, const LineList& lines);
    void CommitSaves();
    // An output whose lines are written as the walk makes them; the frame commits the streamed
    // outputs after the walk, in the order they were opened. With onlyWithLines an output that
    // got no line is not written at all (an earlier file of that name stays).
    OutputWriter& Stream(std::u16string_view name, bool onlyWithLines = false);
    void CommitStreams();
    // A new file in the temporary folder; returns its path.
    std::u16string SaveTempFile(std::u16string_view stem, const LineList& lines);

private:
    void Saved(const std::u16string& target);
    std::u16string folder_;
    Reporter& reporter_;
    std::vector<std::unique_ptr<files::AtomicFile>> batch_;
    struct Streamed {
        std::unique_ptr<OutputWriter> writer;
        bool onlyWithLines;
    };
    std::vector<Streamed> streams_;
    size_t batchFiles_;
    std::vector<std::u16string> saved_;  // whose leftovers go when the run ends
};

// A generator's walk calls this with the list index it has reached; the frame passes it on, now and
// then, to the run's Reporter as Progress. Outside a run of the frame it does nothing.
void WalkedRows(long long index);

// rows: the loaded input file. The outputs it streams (ctx.Stream), then the ones it returns,
// are saved in order after the walk; a generator that must write during its walk calls
// ctx.Save itself.
using GeneratorFn = Outputs (*)(const Sheet& rows, const Settings& settings, RunContext& ctx);

struct GeneratorSpec {
    std::string name;         // command-line name: convert, regions ...
    std::string button;       // control name of its button
    std::u16string caption;   // caption of its button
    std::string handler;      // sbConvertClick ...
    bool ownInputList = false;  // loads into a list of its own, leaving slCSVFile as it was
    std::vector<SettingSpec> settings;
    std::vector<PageText> texts;
    std::string helpButton;   // a "?" button that shows helpText
    std::u16string helpText;
    GeneratorFn run = nullptr;
};

struct PageSpec {
    std::string control;               // tabConvertData ...
    std::u16string caption;            // "Convert Data"
    std::vector<std::string> generators;  // command-line names, in button order
};

// Registration: each generator's source file holds one `const Registrar r{MakeSpec};`.
struct Registrar {
    explicit Registrar(GeneratorSpec (*make)());
};

const std::vector<PageSpec>& Pages();
// Every registered generator, in the order of the command line's list.
std::vector<const GeneratorSpec*> Generators();
const GeneratorSpec* FindGenerator(std::string_view name);
const SettingSpec* FindSetting(const GeneratorSpec& g, std::string_view name);

// Checks one setting value as the command line takes it; returns the error, if any.
std::optional<std::string> CheckSettingValue(const SettingSpec& s, std::u16string_view value);
// Loads the fields that item `index` of a radio group's presets sets.
void ApplyPreset(const SettingSpec& radio, int index, Settings& settings);

// A setting given by control name (`--set`, a recipe's step): the error, if any.
std::optional<std::string> CheckSetting(const GeneratorSpec& g, std::string_view name, std::u16string_view value);
// Puts checked settings into a record: check boxes as 1/0, a radio group's preset loaded
// first, the given values then win (the last of a repeated name).
void ApplySettings(const GeneratorSpec& g, const std::vector<std::pair<std::string, std::u16string>>& given,
                   Settings& settings);

struct RunRequest {
    std::u16string inputFile;   // edInputFile
    std::u16string outputPath;  // edOutputPath
    Settings settings;
};

enum class RunStatus { Ok, Failed };

// The frame: input check, output folder check, load, walk, save in order, release.
// Every failure is reported through `reporter`; nothing escapes.
RunStatus Run(const GeneratorSpec& g, const RunRequest& request, Sheet& slCSVFile, Reporter& reporter);
// The text that the report of a failure shows.
std::u16string FailureText(const std::exception& e);

// Sheet-given output names must be plain file names: "Invalid output file name: " + name.
bool IsPlainFileName(std::u16string_view name);
void RequirePlainFileName(std::u16string_view name);

// Longest output list that may be saved.
void SetMaxOutputLines(long long n);
long long MaxOutputLines();
// For a generator that knows its line count before it builds: "Output too large (...)" early.
void RequireOutputLines(long long lines);

}  // namespace rs
