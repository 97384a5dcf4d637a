// One generator, run through the frame like the window runs it: the input's bytes are the
// sheet, an optional block of lines in front of it sets the page's fields.
//
//   @NAME=VALUE\n   sets one field (VALUE is UTF-8); an unknown NAME picks a field by its bytes
//   @codepage=NAME\n  the ANSI page of the run (windows-1252 otherwise)
//   @\n             ends the block early; the sheet is the rest, whatever it starts with
//
// Checks besides the sanitizers: every save lands directly in the output folder, the
// folder holds nothing but the files reported as saved (no temporary is left), a failed
// run says why, a refused name ("Invalid output file name: ") saves nothing and is not a
// plain name, and the same input run again gives the same files.
#include "FuzzSupport.h"

#include "generators/Generator.h"
#include "text/CodePage.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#ifndef ROWSMITH_FUZZ_GENERATOR
#error "ROWSMITH_FUZZ_GENERATOR names the generator"
#endif

namespace {

namespace fs = std::filesystem;
using rs::fuzz::Fault;

// Well above what a sheet of the fuzzer's size makes; keeps a runaway output cheap.
constexpr long long kMaxOutputLines = 200000;

const rs::GeneratorSpec* gGenerator = nullptr;

fs::path gInput, gOutput, gTemp;

// Fields that name an output file: the window trusts what the user types there, so the
// fuzzer keeps them plain (names from the sheet are the ones that must be checked).
bool NamesAFile(const rs::SettingSpec& s) {
    if (s.kind != rs::SettingKind::Text) return false;
    if (s.name.find("File") != std::string::npos || s.name.find("Ext") != std::string::npos) return true;
    const size_t dot = s.value.rfind(u'.');
    return dot != std::u16string::npos && dot > 0 && dot + 1 < s.value.size();
}

// A value as the window could hold it: any text, but a check box is checked or not and a
// radio group has one of its items.
std::u16string Coerce(const rs::SettingSpec& s, std::u16string v) {
    switch (s.kind) {
        case rs::SettingKind::Check: {
            const std::u16string u = rs::UpperCase(v);
            return u == u"1" || u == u"TRUE" ? u"1" : u"0";
        }
        case rs::SettingKind::Radio: {
            if (s.items.empty()) return s.value;
            if (!rs::CheckSettingValue(s, v)) return v;
            size_t h = 0;
            for (char16_t c : v) h = h * 31 + c;
            return rs::ITS(static_cast<long long>(h % s.items.size()));
        }
        default:
            if (NamesAFile(s) && !rs::IsPlainFileName(v)) return s.value;
            return v;
    }
}

struct Checker : rs::Reporter {
    std::string folder;  // output folder + separator, as bytes
    std::set<std::string> saved;
    std::vector<std::u16string> messages, errors;

    void Message(const std::u16string& text) override { messages.push_back(text); }
    void Error(const std::u16string& text) override { errors.push_back(text); }
    void Saved(const std::u16string& path) override {
        const std::string p = rs::ToUtf8(path);
        if (p.compare(0, folder.size(), folder) != 0) Fault("saved outside the output folder: " + p);
        const std::string name = p.substr(folder.size());
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos)
            Fault("saved outside the output folder: " + p);
        saved.insert(name);
    }
};

std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().filename().string()] = rs::files::ReadAll(rs::FromUtf8(e.path().string()));
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gGenerator = rs::FindGenerator(ROWSMITH_FUZZ_GENERATOR);
    if (!gGenerator) Fault("generator " ROWSMITH_FUZZ_GENERATOR " is not registered");
    rs::SetMaxOutputLines(kMaxOutputLines);
    const fs::path& root = rs::fuzz::Scratch();
    gInput = root / "sheet.csv";
    gOutput = root / "out";
    gTemp = root / "tmp";
    rs::fuzz::Reset(gTemp);
    // The splitter's dump of a short row goes to the temporary folder.
#ifdef _WIN32
    _putenv_s("TMP", gTemp.string().c_str());
#else
    setenv("TMPDIR", gTemp.c_str(), 1);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const rs::GeneratorSpec& g = *gGenerator;

    std::vector<std::pair<const rs::SettingSpec*, std::u16string>> sets;
    std::string page = "windows-1252";
    while (!in.empty() && in[0] == '@') {
        const size_t end = in.find('\n');
        std::string_view line = in.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
        in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
        if (line.empty()) break;
        const size_t eq = line.find('=');
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        if (name == "codepage") {
            if (auto p = rs::codepage::Normalize(value)) page = *p;
            continue;
        }
        if (g.settings.empty()) continue;
        const rs::SettingSpec* s = rs::FindSetting(g, name);
        if (!s) {
            size_t h = 0;
            for (unsigned char c : name) h += c;
            s = &g.settings[h % g.settings.size()];
        }
        sets.emplace_back(s, Coerce(*s, rs::FromUtf8(value)));
    }
    rs::codepage::SetAnsi(page);

    rs::RunRequest req{rs::FromUtf8(gInput.string()), rs::FromUtf8(gOutput.string()), rs::Settings(g.settings)};
    // A radio group's preset first, as pressing it would; the other fields then win.
    for (const auto& [s, v] : sets)
        if (!s->presets.empty()) rs::ApplyPreset(*s, rs::STI(v, true, 0), req.settings);
    for (const auto& [s, v] : sets)
        if (s->presets.empty()) req.settings.Set(s->name, v);

    rs::fuzz::WriteFile(gInput, in);
    rs::fuzz::Reset(gOutput);
    Checker report;
    report.folder = gOutput.string() + "/";
    rs::Sheet slCSVFile;
    const rs::RunStatus status = rs::Run(g, req, slCSVFile, report);

    for (const auto& e : fs::directory_iterator(gOutput)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || !report.saved.count(name)) Fault("left in the output folder: " + name);
    }
    if (status == rs::RunStatus::Failed && report.messages.empty() && report.errors.empty())
        Fault("the run failed without a message");
    if (status == rs::RunStatus::Ok && !report.errors.empty()) Fault("a run that succeeded reported an error");
    static const std::u16string kInvalid = u"Invalid output file name: ";
    for (const auto& e : report.errors) {
        if (!rs::StartsWith(e, kInvalid)) continue;
        if (!report.saved.empty()) Fault("a refused name came after a save: " + rs::ToUtf8(e));
        if (rs::IsPlainFileName(std::u16string_view(e).substr(kInvalid.size())))
            Fault("a plain name was refused: " + rs::ToUtf8(e));
    }

    // One input in eight runs again: a generator keeps nothing from one press to the next.
    size_t h = 0;
    for (size_t i = 0; i < size; ++i) h = h * 131 + data[i];
    if (h % 8 == 0) {
        const auto first = Contents(gOutput);
        rs::fuzz::Reset(gOutput);
        Checker again;
        again.folder = report.folder;
        rs::Sheet list2;
        if (rs::Run(g, req, list2, again) != status || again.errors != report.errors || Contents(gOutput) != first)
            Fault("a second run of the same input gave another result");
    }
    rs::fuzz::Reset(gTemp);
    return 0;
}
