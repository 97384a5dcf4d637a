// "Convert Data": one key/value file per row of a sheet, plus the alias file.
#include "Generator.h"

#include "text/Failure.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"

#include <algorithm>
#include <vector>

namespace rs {

struct ConvertDataSettings {
    std::u16string edOutputExt;
    std::u16string edIndexName;
    // Counts lines from 1 and names the line with the keys. The same number, taken as an index
    // from 0, is the first data row: "1" reads the keys at index 0 and data from index 1.
    std::u16string edStartLine;
    std::u16string edAlias;
    bool ckOnlyAlias = false;
    std::u16string edKeyToValueSeparator;

    explicit ConvertDataSettings(const Settings& s)
        : edOutputExt(s.Text("edOutputExt")),
          edIndexName(s.Text("edIndexName")),
          edStartLine(s.Text("edStartLine")),
          edAlias(s.Text("edAlias")),
          ckOnlyAlias(s.Checked("ckOnlyAlias")),
          edKeyToValueSeparator(s.Text("edKeyToValueSeparator")) {}
};

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reports a row with fewer fields than there are keys, dumps it beside the keys into a temporary
// file and ends the run. Each ctx.Message first commits the waiting files, so those of earlier
// rows are in place by then; the alias file, saved after the loop, is not written.
[[noreturn]] void ShortRow(RunContext& ctx, int i, const std::u16string& Keys, int wc, const std::u16string& Datas) {
    const int n = RxEW_GetWordCount(Datas, u';');
    ctx.Message(u"The line of index" + ITS(i) + u" don't have " + ITS(wc) + u" entries. Found: " + ITS(n) +
                u", and is not a comment file. Line ignored." + u"\n\r" +
                u"Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export "
                u"from Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last "
                u"data to be sure no invisible 'ghost' characters are there.)" +
                u"\n\n" + u"Data: " + Datas);
    const Fields keys(Keys), data(Datas);
    OutputWriter dump(OutputWriter::InTempFolder{u"Dump-", u".txt"});  // one line per key
    // Runs to the longer of the two, so each key gets its line: 5 keys and 3 data fields make 5
    // lines.
    for (int j = 1; j <= std::max(wc, n); ++j) dump.AddJoined({u"KEYS: ", keys.Get(j), u"  DATA: ", data.Get(j)});
    std::u16string path;
    try {
        path = dump.CloseTempFile();
    } catch (const files::FileFailure& f) {
        // The dump has no name to show, only the reason.
        ctx.Message(u"Exception in line " + Datas + u"\n" + f.reason());
        throw RunAborted{};
    }
    ctx.Message(u"The offending line has been saved in " + path);
    throw RunAborted{};
}

}  // namespace

// Writes during its walk: every accepted row's file is saved as soon as it is made.
void SplitKeyValueFile(const Sheet& slCSVFile, const ConvertDataSettings& set, RunContext& ctx) {
    const int FirstLine = Number(set.edStartLine);
    // Widened before the subtraction, so that the smallest int cannot overflow.
    const std::u16string Keys(slCSVFile.Get(static_cast<long long>(FirstLine) - 1));
    const int wc = RxEW_GetWordCount(Keys, u';');
    std::vector<std::u16string> slKeys;
    {
        const Fields keyFields(Keys);
        for (int j = 1; j <= wc; ++j) slKeys.push_back(keyFields.Get(j));
    }
    std::vector<bool> keySkipped(static_cast<size_t>(wc));
    // Worked out once, since the keys are the same for each row. Pos counts from 1, so above 0
    // means the sign was found.
    for (int j = 0; j < wc; ++j) keySkipped[static_cast<size_t>(j)] = Pos(u"\u00A7", slKeys[j]) > 0;

    // The file name's columns, read once.
    std::vector<int> nameColumns;
    const int n = RxEW_GetWordCount(set.edIndexName, u';');
    // The setting 1;2;3 gives columns 1, 2 and 3, whose values are later joined with nothing
    // between them: a row 7;a;b;rome is named 7ab plus the extension.
    for (int k = 1; k <= n; ++k) nameColumns.push_back(ExInteger(set.edIndexName, k, u';', 0, true));
    const int aliasColumn = Number(set.edAlias);
    const std::u16string& sep = set.edKeyToValueSeparator;

    // One writer for every row's file: a row costs no buffer of its own.
    OutputWriter slOutput{std::u16string()};
    OutputWriter slAliases{ctx.PathOf(set.edOutputExt + u"_" + u"Alias.ini")};
    // Only the alias file: a row's own lines are just counted, against the cap they would meet.
    const long long rowCap = std::max(0LL, MaxOutputLines());
    // Declared outside the try so that the handler below can quote the row at which the walk
    // failed.
    std::u16string Datas;
    Fields row;
    try {
        for (int i = FirstLine; i < slCSVFile.Count(); ++i) {
            WalkedRows(i);
            slCSVFile.Read(i, Datas);
            while (!Datas.empty() && Datas.back() == u';') Datas.pop_back();
            // Trailing semicolons are already gone here, so a row of semicolons alone is now
            // empty, and 1;a;; counts as two fields and is too short for four keys. Rows that
            // start with anything but a digit are passed over.
            if (!Datas.empty() && !IsDigit(Datas[0])) continue;
            // A "//" that starts in the first five characters marks a comment.
            if (std::u16string_view(Datas).substr(0, 6).find(u"//") != std::u16string_view::npos) continue;
            // After the digit test a row is either empty or starts with a digit, so this drops the
            // empty ones before they can be taken for short rows.
            if (TrimmedView(Datas).empty()) continue;
            // Only too few fields end the run. Fields beyond the last key are accepted, and are
            // read only if the file name or the alias uses them.
            if (RxEW_GetWordCount(Datas, u';') < wc) ShortRow(ctx, i, Keys, wc, Datas);
            row.Split(std::u16string_view(Datas));
            if (!set.ckOnlyAlias) {
                // Named first: a long row's lines may go to its file before the last one.
                std::u16string FileName;
                for (int c : nameColumns) FileName += row[c];
                FileName = ReplaceAccents(FileName);
                FileName += u"." + set.edOutputExt;
                ConvertToValidFileName(FileName);
                slOutput.Restart(ctx.PathOf(FileName));
            }
            long long rowLines = 0;
            for (int j = 1; j <= wc; ++j) {
                const std::u16string_view V = row[j];
                if (UpperEquals(V, u"NULL") || V == u"?") continue;
                // Fields count from 1, while slKeys and keySkipped count from 0.
                if (keySkipped[static_cast<size_t>(j - 1)]) continue;
                // With a cap of 3 the counter reads 0, 1 and 2 for the first three lines and 3 for
                // the fourth, which throws.
                if (!set.ckOnlyAlias) slOutput.AddJoined({slKeys[j - 1], sep, V});
                else if (rowLines++ >= rowCap) ThrowOutputTooLarge(MaxOutputLines());
            }
            // The file may wait in the batch until it is full or a message commits it.
            if (!set.ckOnlyAlias) ctx.SaveInBatch(slOutput);
            // Added even when each value of the row was left out. With alias column 4 and the
            // default separator, 7;a;b;rome gives $rome = 7.
            slAliases.AddJoined({u"$", row[aliasColumn], sep, row[1]});
        }
        // Saved last, so a run that stops at a row leaves no new alias file. The commit stays
        // inside the try, so its failure is reported like that of a row, with the last row read.
        ctx.SaveInBatch(slAliases);
        ctx.CommitSaves();
    } catch (const RunAborted&) {
        // Whoever threw this has already told the user, so it passes without a second message.
        throw;
    } catch (const std::exception& e) {
        ctx.Message(u"Exception in line " + Datas + u"\n" + FailureText(e));
        throw RunAborted{};
    }
}

namespace {

void RunConvert(const Sheet& rows, const Settings& settings, RunContext& ctx) {
    SplitKeyValueFile(rows, ConvertDataSettings(settings), ctx);
}

// The setting names must match those that ConvertDataSettings reads, and the defaults are given as
// text even for numbers.
GeneratorSpec MakeSpec() {
    GeneratorSpec g;
    g.name = "convert";
    g.button = "sbConvert";
    g.caption = u"Convert";
    g.handler = "sbConvertClick";
    SettingSpec ext{"edOutputExt", u"Output ext.", u"ini", SettingKind::Text};
    ext.note = u"(without dot)";
    const char* controls[] = {"sbmdl",    "sbuni", "sbstr", "sbini", "sbabi",    "sbFac",
                              "sbMer",    "sbRes", "sbEth", "sbRel", "sbTorvex", "sbFactionMods",
                              "sbRulers", "sbrgd", "sbdpl", "sbale", "sbbpl",    "sbAia"};
    const char16_t* captions[] = {u"mdl", u"uni",    u"str", u"ini", u"abi", u"fac", u"mer", u"res", u"eth",
                                  u"rel", u"torvex", u"fmd", u"rul", u"rgd", u"dpl", u"ale", u"bpl", u"aia"};
    // The two arrays are matched by position and the loop goes by the size of controls, so a new
    // button needs an entry at the same place in both.
    for (size_t k = 0; k < std::size(controls); ++k) ext.quick.push_back({controls[k], captions[k]});
    g.settings.push_back(ext);
    g.settings.push_back({"edIndexName", u"Column(s) used for file name", u"1;2;3", SettingKind::Text});
    SettingSpec start{"edStartLine", u"Start reading at line", u"1", SettingKind::Number};
    start.spinner = "udStartRead";
    start.spinMin = 0;
    start.spinMax = 100;
    g.settings.push_back(start);
    g.settings.push_back({"edAlias", u"Column used for alias", u"4", SettingKind::Column});
    g.settings.push_back({"ckOnlyAlias", u"Make only the alias file", u"0", SettingKind::Check});
    SettingSpec sep{"edKeyToValueSeparator", u"Key to val separator", u" = ", SettingKind::Text};
    sep.note = u"Note: default is <space><equal><space>";
    g.settings.push_back(sep);
    g.texts.push_back(
        {PageText::Kind::Label, "lbNotExported", u"Data with a NULL or column with a \u00A7 are not exported"});
    g.run = RunConvert;
    return g;
}

const Registrar reg{MakeSpec};

}  // namespace
}  // namespace rs
