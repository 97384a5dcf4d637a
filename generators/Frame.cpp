#include "Generator.h"

#include "text/Failure.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <new>

namespace rs {

namespace {
long long gMaxOutputLines = 50000000;
}

void SetMaxOutputLines(long long n) { gMaxOutputLines = n; }
long long MaxOutputLines() { return gMaxOutputLines; }

void RequireOutputLines(long long lines) {
    if (lines > gMaxOutputLines) throw Failure(u"Output too large (more than " + ITS(gMaxOutputLines) + u" lines)");
}

void RunContext::Save(std::u16string_view name, const LineList& lines) {
    RequireOutputLines(lines.Count());
    const std::u16string path = files::Join(folder_, name);
    lines.SaveToFile(path);
    reporter_.Saved(path);
}

std::u16string RunContext::SaveTempFile(std::u16string_view stem, const LineList& lines) {
    return files::WriteNewTempFile(stem, u".txt", lines.ToBytes());
}

bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    if (ToUtf8(name).size() > 255) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\') return false;
#ifdef _WIN32
    for (char16_t c : name)
        if (c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*') return false;
    if (name.back() == u'.' || name.back() == u' ') return false;
    const std::u16string stem = UpperCase(name.substr(0, name.find(u'.')));
    for (const char16_t* dev : {u"CON", u"PRN", u"AUX", u"NUL"})
        if (stem == dev) return false;
    if (stem.size() == 4 && (StartsWith(stem, u"COM") || StartsWith(stem, u"LPT")) && stem[3] >= u'1' && stem[3] <= u'9')
        return false;
#endif
    return true;
}

void RequirePlainFileName(std::u16string_view name) {
    if (!IsPlainFileName(name)) throw Failure(u"Invalid output file name: " + std::u16string(name));
}

RunStatus Run(const GeneratorSpec& g, const RunRequest& request, LineList& slCSVFile, Reporter& reporter) {
    if (!files::FileExists(request.inputFile)) {
        reporter.Message(u"The file " + request.inputFile + u" was not found");
        return RunStatus::Failed;
    }
    if (request.outputPath.empty()) {
        reporter.Message(u"No output folder is set");
        return RunStatus::Failed;
    }
    try {
        LineList own;
        LineList& rows = g.ownInputList ? own : slCSVFile;
        rows.LoadFromFile(request.inputFile);
        RunContext ctx(request.outputPath, reporter);
        const Outputs outputs = g.run(rows, request.settings, ctx);
        for (const auto& o : outputs) ctx.Save(o.name, o.lines);
        return RunStatus::Ok;
    } catch (const Failure& f) {
        reporter.Error(f.text());
    } catch (const RunAborted&) {
    } catch (const std::bad_alloc&) {
        reporter.Error(u"Out of memory");
    } catch (const std::exception& e) {
        reporter.Error(FromUtf8(e.what()));
    }
    return RunStatus::Failed;
}

}  // namespace rs
