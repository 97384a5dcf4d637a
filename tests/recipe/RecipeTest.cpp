// Recipes: reading and checking rowsmith.toml, building its steps, skipping what is up to date.
#include "recipe/Build.h"
#include "support/TestSupport.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace rs;
using rs::test::ReadBytes;
using rs::test::TempDir;

namespace {

namespace fs = std::filesystem;

// The trailing slash lets a sheet's path be appended as it stands, as in kExamples +
// "soi/SOI_Europe.csv".
const std::string kExamples = std::string(ROWSMITH_SOURCE_DIR) + "/examples/";

// A path as a TOML literal string.
std::string Lit(const fs::path& p) { return "'" + p.string() + "'"; }

// Every file under a folder, by its path below it.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // The map is sorted by path, so two trees compare equal whatever order the folders are walked
    // in. Folders themselves are not entered, so an empty one goes unnoticed.
    std::map<std::string, std::string> files;
    // generic_string() gives keys with forward slashes on any platform, such as "sub/a.inc", which
    // lets tests erase or look up an entry by a fixed name.
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = ReadBytes(e.path());
    return files;
}

// Keeps what a build reports, so that index i of both vectors belongs to step i + 1. It relies on
// Finished being called in recipe order, even when several jobs run at once, and checks that on
// each call.
struct Recording : recipe::BuildObserver {
    std::vector<recipe::Outcome> outcomes;
    std::vector<std::vector<std::string>> messages;
    void Finished(const recipe::Step& step, const recipe::StepResult& result) override {
        // Steps are numbered from 1: with two outcomes already stored, the next call has to be for
        // step 3.
        EXPECT_EQ(step.number, outcomes.size() + 1);  // recipe order
        outcomes.push_back(result.outcome);
        std::vector<std::string> m;
        for (const auto& t : result.messages) m.push_back(ToUtf8(t));
        messages.push_back(m);
    }
};

using O = recipe::Outcome;

// Loads the recipe from disk on each call, so a test can change the file between two builds and
// have the change seen. Messages are dropped; a test that needs them uses Recording directly.
std::vector<O> Build(const std::u16string& path, recipe::BuildOptions options = {}) {
    Recording rec;
    recipe::Build(recipe::Load(path), options, rec);
    return rec.outcomes;
}

// Binary mode keeps "\r\n" as these two bytes on Windows too. The stream closes on return, so the
// bytes are in the file before the next build reads it.
void Append(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    f << bytes;
}

TEST(Recipe, ReadsStepsWithPathsBesideTheRecipe) {
    const recipe::Recipe r = recipe::Parse(
        "output = \"../Data\"\n"
        "codepage = \"1251\"\n"
        "[[run]]\n"
        "generator = \"levies\"\n"
        "input = \"sheets/Levies_Europe.csv\"\n"
        "set = { edNationAlias_Raise = \"1\" }\n"
        "[[run]]\n"
        "generator = \"convert\"\n"
        "input = \"/abs/units.csv\"\n"
        "output = \"../Data/Units\"\n"
        "set = { ckOnlyAlias = true, edStartLine = 2 }\n",
        u"mod/rowsmith.toml");
    // The short form "1251" is stored under the full name of the code page.
    EXPECT_EQ(r.codepage, "windows-1251");
    ASSERT_EQ(r.steps.size(), 2u);
    const auto sep = std::u16string(1, files::kSeparator);
    EXPECT_EQ(r.steps[0].line, 3);
    EXPECT_EQ(r.steps[0].generator->name, "levies");
    // The recipe's folder is joined with the platform's separator, while the slashes and the ".."
    // inside the value stay as written. An absolute path, as in the second step, is left alone.
    EXPECT_EQ(r.steps[0].input, u"mod" + sep + u"sheets/Levies_Europe.csv");
    // This step names no output and takes the one at the top of the recipe; the second step's own
    // output wins over it.
    EXPECT_EQ(r.steps[0].output, u"mod" + sep + u"../Data");
    EXPECT_EQ(r.steps[0].settings.Text("edNationAlias_Raise"), u"1");
    // The label shows the input as the recipe spells it, not the joined path.
    EXPECT_EQ(r.steps[0].Label(), "#1 levies sheets/Levies_Europe.csv");
    EXPECT_EQ(r.steps[1].line, 7);
    EXPECT_EQ(r.steps[1].input, u"/abs/units.csv");
    EXPECT_EQ(r.steps[1].output, u"mod" + sep + u"../Data/Units");
    // Settings are held as text: a TOML true becomes "1" and the whole number 2 becomes "2".
    EXPECT_EQ(r.steps[1].settings.Text("ckOnlyAlias"), u"1");
    EXPECT_EQ(r.steps[1].settings.Text("edStartLine"), u"2");
    // Unset settings keep the window's defaults.
    EXPECT_EQ(r.steps[1].settings.Text("edOutputExt"), u"ini");
}

// The set table names edNumberOfMove before rgGame on purpose: if values were applied in the order
// written, the preset could replace the "9".
TEST(Recipe, PresetLoadsFirstThenTheStepsValuesWin) {
    const recipe::Recipe r = recipe::Parse(
        "[[run]]\ngenerator = \"terrain\"\ninput = \"t.csv\"\noutput = \"o\"\n"
        "set = { edNumberOfMove = \"9\", rgGame = \"1\" }\n",
        u"rowsmith.toml");
    // The expected values are built by hand from the defaults plus item 1 of the preset, then
    // compared with the step's settings one by one, leaving out the one the step sets itself.
    Settings expected(FindGenerator("terrain")->settings);
    ApplyPreset(*FindSetting(*FindGenerator("terrain"), "rgGame"), 1, expected);
    ASSERT_EQ(r.steps.size(), 1u);
    for (const auto& s : FindGenerator("terrain")->settings)
        if (s.name != "edNumberOfMove") {
            EXPECT_EQ(r.steps[0].settings.Text(s.name), expected.Text(s.name)) << s.name;
        }
    EXPECT_EQ(r.steps[0].settings.Text("edNumberOfMove"), u"9");
}

TEST(Recipe, ErrorsNameTheFileAndLine) {
    const std::string step = "[[run]]\ngenerator = \"levies\"\ninput = \"a.csv\"\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"output = \"o\"\n[[run]\n", "r.toml:2: Error while parsing table header: expected ']', saw '\\n'"},
        // A header without a key, where the TOML reader would assert.
        {"output = \"o\"\n  [[ =run]]\n",
         "r.toml:2: Error while parsing key: expected bare key starting character or string delimiter, saw '='"},
        {"a = 1\n[\x1a]\n",
         "r.toml:2: Error while parsing key: expected bare key starting character or string delimiter, saw '\\u001A'"},
        // Outside strings and comments TOML takes ASCII only (the reader mistakes some for space).
        {"output = \"\xc3\xa9\" # \xc3\xa9\nx = '''\n\xc3\xa9'''\ny = \"\"\"\\\"\"\"\xc3\xa9\"\"\"\nz = 1 \xc3\xa9\n",
         "r.toml:5: Unexpected character '\xc3\xa9' outside a string or comment"},
        {"output = \"o\"\nspeed = 3\n", "r.toml:2: Unknown key: speed"},
        {"output = 3\n", "r.toml:1: output takes a string"},
        {"codepage = \"latin1\"\n", "r.toml:1: Unsupported code page: latin1"},
        {"run = 3\n", "r.toml:1: run takes [[run]] tables"},
        {"output = \"o\"\n" + step + "[[run]]\ngenerator = \"levis\"\ninput = \"b.csv\"\n",
         "r.toml:6: Unknown generator: levis"},
        {"output = \"o\"\n[[run]]\ninput = \"a.csv\"\n", "r.toml:2: A step needs a generator"},
        {"output = \"o\"\n[[run]]\ngenerator = \"levies\"\n", "r.toml:2: A step needs an input"},
        {step, "r.toml:1: A step needs an output folder: output = \"...\" in the step or at the top"},
        {"output = \"o\"\n" + step + "folder = \"x\"\n", "r.toml:5: Unknown key in a step: folder"},
        {"output = \"o\"\n" + step + "set = { edNope = \"1\" }\n", "r.toml:5: Unknown setting for levies: edNope"},
        {"output = \"o\"\n" + step + "set = { ednationalias_raise = \"1\" }\n",
         "r.toml:5: Unknown setting for levies: ednationalias_raise"},
        {"output = \"o\"\n[[run]]\ngenerator = \"convert\"\ninput = \"a.csv\"\nset = { ckOnlyAlias = \"yes\" }\n",
         "r.toml:5: ckOnlyAlias takes 1, 0, true or false, not \"yes\""},
        {"output = \"o\"\n[[run]]\ngenerator = \"areas\"\ninput = \"a.csv\"\nset = { rgAreaType = \"7\" }\n",
         "r.toml:5: rgAreaType takes an item index from 0 to 2, not \"7\""},
        {"output = \"o\"\n" + step + "set = { edNationAlias_Raise = [1] }\n",
         "r.toml:5: edNationAlias_Raise takes a string, a whole number or true/false"},
        {"output = \"o\"\n" + step + "set = \"x\"\n", "r.toml:5: set takes a table of NAME = VALUE"},
    };
    for (const auto& [text, error] : cases) {
        try {
            recipe::Parse(text, u"r.toml");
            // Without this a text that parses with no error would pass unnoticed.
            ADD_FAILURE() << "no error for:\n" << text;
        } catch (const recipe::RecipeError& e) {
            // The whole message is compared, with its "r.toml:LINE: " prefix. An exception of
            // another type is not caught here and fails the test.
            EXPECT_EQ(std::string(e.what()), error) << text;
        }
    }
}

TEST(Recipe, CommandLineChecksTheWholeRecipeFirst) {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    dir.Write("a.csv", ReadBytes(kExamples + "levies/Levies_Europe.csv"));
    const std::string text =
        "output = \"out\"\n[[run]]\ngenerator = \"levies\"\ninput = \"a.csv\"\n"
        "[[run]]\ngenerator = \"levies\"\ninput = \"a.csv\"\nset = { edNope = \"1\" }\n";
    const std::string recipePath = ToUtf8(dir.Write("rowsmith.toml", text));
    const auto r = rs::test::RunCli({"build", recipePath});
    // Code 2 means that the build never started, because of the recipe or the arguments; a step
    // that fails during a build gives code 1.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, recipePath + ":8: Unknown setting for levies: edNope\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(dir.path() / "out"));
    EXPECT_FALSE(dir.Exists("rowsmith.toml.state"));

    // A recipe that cannot be opened has no line to name, so the message is the plain file error
    // without a "path:line:" prefix.
    const auto missing = rs::test::RunCli({"build", (dir.path() / "none.toml").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err,
              "Cannot open file \"" + (dir.path() / "none.toml").string() + "\". No such file or directory\n");
    // Zero jobs, an unknown option and a second recipe are each refused. The 0 is refused on the
    // command line only: BuildOptions takes it, as SkipsWhatIsUpToDate shows.
    for (const auto& args : std::vector<std::vector<std::string>>{{"build", recipePath, "-j", "0"},
                                                                  {"build", recipePath, "--nope"},
                                                                  {"build", recipePath, recipePath}})
        EXPECT_EQ(rs::test::RunCli(args).code, 2) << testing::PrintToString(args);
}

// ChangedSettings picks the values that differ from the generator's defaults, AppendStep writes
// them as a [[run]] table, and Load must then read the same step back.
TEST(Recipe, AddedStepsKeepOnlyWhatDiffersFromTheDefaults) {
    const GeneratorSpec& g = *FindGenerator("convert");
    Settings settings(g.settings);
    EXPECT_EQ(recipe::ChangedSettings(g, settings), (std::vector<std::pair<std::string, std::u16string>>{}));
    settings.Set("edStartLine", u"3");
    settings.Set("ckOnlyAlias", u"1");
    const auto changed = recipe::ChangedSettings(g, settings);
    EXPECT_EQ(changed,
              (std::vector<std::pair<std::string, std::u16string>>{{"edStartLine", u"3"}, {"ckOnlyAlias", u"1"}}));

    TempDir dir;
    fs::create_directories(dir.path() / "mod" / "sheets");
    const std::u16string path = FromUtf8((dir.path() / "mod" / "rowsmith.toml").string());
    const std::u16string sheet = FromUtf8((dir.path() / "mod" / "sheets" / "units \"a\".csv").string());
    const std::u16string out = FromUtf8((dir.path() / "Data").string());
    // The recipe does not exist yet, so this call creates it. The sheet and the output folder are
    // given as absolute paths and written relative to the recipe's folder, with forward slashes,
    // so "Data" beside "mod" becomes "../Data". Quotes in a file name are escaped.
    recipe::AppendStep(path, {"convert", sheet, out, changed});
    EXPECT_EQ(ReadBytes(dir.path() / "mod" / "rowsmith.toml"),
              "[[run]]\n"
              "generator = \"convert\"\n"
              "input = \"sheets/units \\\"a\\\".csv\"\n"
              "output = \"../Data\"\n"
              "set = { ckOnlyAlias = \"1\", edStartLine = \"3\" }\n");
    // A second step goes after what the file holds, comments included.
    Append(dir.path() / "mod" / "rowsmith.toml", "# mine");
    // The comment just added has no line end. AppendStep has to end that line first, or the new
    // [[run]] header would become part of the comment.
    recipe::AppendStep(path, {"levies", u"/elsewhere/l.csv", out, {}});
    const recipe::Recipe r = recipe::Load(path);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[0].input,
              FromUtf8((dir.path() / "mod").string()) + files::kSeparator + u"sheets/units \"a\".csv");
    EXPECT_EQ(r.steps[0].settings.Text("edStartLine"), u"3");
    EXPECT_EQ(r.steps[1].line, 8);
    // This sheet lies outside the recipe's folder and keeps its absolute path rather than being
    // turned into a chain of "../".
    EXPECT_EQ(r.steps[1].input, u"/elsewhere/l.csv");
    EXPECT_NE(ReadBytes(dir.path() / "mod" / "rowsmith.toml").find("# mine\n\n[[run]]\ngenerator = \"levies\""),
              std::string::npos);

    // A recipe that does not load is left as it was.
    dir.Write("mod/rowsmith.toml", "[[run]\n");
    EXPECT_THROW(recipe::AppendStep(path, {"levies", sheet, out, {}}), recipe::RecipeError);
    EXPECT_EQ(ReadBytes(dir.path() / "mod" / "rowsmith.toml"), "[[run]\n");
}

// The runs behind the sample sheets; some share a folder and write the same file.
struct Run {
    // The sheet is a path below kExamples and the folder a path below the output root. Each entry
    // of sets is NAME=VALUE as --set takes it; the recipe test splits it at the "=".
    std::string generator, sheet, folder;
    std::vector<std::string> sets;
};
// The order counts: where runs share a folder and a file name, the later one decides what the file
// holds in the end. The same order gives the steps of the recipe.
const std::vector<Run> kRuns = {
    {"convert", "convert/units.csv", "a", {}},
    {"regions", "regions/regions_basic.csv", "b", {}},
    {"regions-adv", "regions/regions_adv.csv", "b", {}},
    {"regions-adv", "regions/regions_adv.csv", "b", {"cbExplo=1"}},  // Regions_1880.inc again
    {"scenario", "scenario/scenario.csv", "c", {}},
    {"areas", "areas/provinces.csv", "d", {"rgAreaType=1"}},
    {"areas", "areas/provinces.csv", "d", {"rgAreaType=2", "edAreaElt=5", "edAreaName=6", "edAliasOffSet=5"}},
    {"area-infos", "areas/area_infos.csv", "e", {}},
    {"colonial-areas", "areas/colonial_areas.csv", "e", {}},
    {"terrain", "terrain/Terrains_Forest_KTR.csv", "f", {}},
    {"terrain", "terrain/Terrains_Marsh_Previous.csv", "f", {"rgGame=1"}},
    {"weather", "weather/Weather_Europe_ZIFO.csv", "g", {}},
    {"weather2", "weather/Weather_Americas_KTR.csv", "g", {}},
    {"levies", "levies/Levies_Europe.csv", "h", {}},
    {"soi", "soi/SOI_Europe.csv", "h", {}},
    {"soi", "levies/Levies_Europe.csv", "h", {"edSOIFileName=Levies.inc"}},  // over the levies' file
    {"revolts", "revolts/AdvRevolts_Europe.csv", "h", {}},
    {"code-strings", "localize/Strings_Menu.csv", "h", {}},
};

// Generators do not create their output folder, so it has to be there before a run.
// create_directories accepts a folder that exists, and several runs name the same one.
void MakeFolders(const fs::path& root) {
    for (const auto& r : kRuns) fs::create_directories(root / r.folder);
}

// The expected tree comes from one command per run, in list order. One recipe holding the same
// runs must then give the same bytes with one job and with eight, although some steps write over
// each other's files.
TEST(RecipeBuild, SameFilesAsTheCommandsOneAfterAnother) {
    TempDir expected;
    MakeFolders(expected.path());
    for (const auto& r : kRuns) {
        // The code page is named here and in the recipe, so that both sides read the sheets and
        // write their files alike.
        std::vector<std::string> args = {
            r.generator,  "--input",     kExamples + r.sheet, "--output", (expected.path() / r.folder).string(),
            "--codepage", "windows-1252"};
        for (const auto& s : r.sets) args.insert(args.end(), {"--set", s});
        ASSERT_EQ(rs::test::RunCli(args).code, 0) << testing::PrintToString(args);
    }
    std::string text = "codepage = \"windows-1252\"\n";
    for (const auto& r : kRuns) {
        // The sheet's path goes in as a literal string, in which TOML leaves the backslashes of a
        // Windows path alone.
        text += "\n[[run]]\ngenerator = \"" + r.generator + "\"\ninput = " + Lit(kExamples + r.sheet) +
                "\noutput = \"out/" + r.folder + "\"\nset = {";
        for (size_t i = 0; i < r.sets.size(); ++i) {
            // "cbExplo=1" has its "=" at index 7 and becomes cbExplo = "1". Entries after the
            // first get a comma in front, and a run without settings gives an empty table.
            const size_t eq = r.sets[i].find('=');
            text += (i ? ", " : " ") + r.sets[i].substr(0, eq) + " = \"" + r.sets[i].substr(eq + 1) + "\"";
        }
        text += " }\n";
    }
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        TempDir dir;
        MakeFolders(dir.path() / "out");
        const auto r = rs::test::RunCli({"build", "-j", jobs, ToUtf8(dir.Write("rowsmith.toml", text))});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        // Only the "out" folder is compared, which keeps the recipe and its state file out of the
        // tree.
        EXPECT_EQ(Tree(dir.path() / "out"), Tree(expected.path()));
        // One line per step in recipe order, then the summary.
        std::string pattern;
        // Times and file counts vary, so they are matched by pattern, while number, generator and
        // order are fixed. regex_match has to cover the whole output, so an extra or missing line
        // fails.
        for (size_t i = 0; i < kRuns.size(); ++i)
            pattern += "#" + std::to_string(i + 1) + " " + kRuns[i].generator +
                       " [^\n]*: ran, [0-9]+ files? written, [0-9]+\\.[0-9]{2} s\n";
        pattern += std::to_string(kRuns.size()) + " steps: " + std::to_string(kRuns.size()) +
                   " ran, 0 up to date, 0 failed; [0-9]+ files written in [0-9]+\\.[0-9]{2} s\n";
        EXPECT_TRUE(std::regex_match(r.out, std::regex(pattern))) << r.out;
    }
}

// The build runs in a copy because the steps write over the kept files in place.
TEST(RecipeBuild, TheExamplesRecipeGivesTheKeptFiles) {
    TempDir dir;
    fs::copy(kExamples, dir.path(), fs::copy_options::recursive);
    // With a state file copied along, steps could count as up to date and be skipped, and the
    // comparison would prove nothing about them. Removing a file that is not there is no error.
    fs::remove(dir.path() / "rowsmith.toml.state");  // a local build's
    // Every step writes over the files kept for it: the tree must come out as it was.
    const auto before = Tree(dir.path());
    const auto r = rs::test::RunCli({"build", (dir.path() / "rowsmith.toml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto after = Tree(dir.path());
    // Erasing one entry shows that the build wrote its state file, and takes it out of the
    // comparison, as the tree before the build had none.
    EXPECT_EQ(after.erase("rowsmith.toml.state"), 1u);
    EXPECT_EQ(after, before);
}

// A folder with a recipe of three steps over sheets of its own.
class Project {
public:
    // The output folder is made first because the steps do not create it. Tests then change one
    // thing at a time, such as a sheet's bytes or the second step's settings, and look at which
    // steps run again.
    Project() {
        fs::create_directories(dir_.path() / "out");
        Sheet("levies.csv", "levies/Levies_Europe.csv");
        Sheet("soi.csv", "soi/SOI_Europe.csv");
        Sheet("revolts.csv", "revolts/AdvRevolts_Europe.csv");
        Recipe("");
    }
    void Sheet(const std::string& name, const std::string& example) {
        dir_.Write(name, ReadBytes(kExamples + example));
    }
    void Recipe(const std::string& soiSet) {
        // The text lands between the braces of the second step's set table, so "" gives an empty
        // table. The whole file is rewritten, but the other two steps keep their text and must
        // stay up to date.
        path_ = dir_.Write("rowsmith.toml",
                           "output = \"out\"\ncodepage = \"windows-1252\"\n"
                           "[[run]]\ngenerator = \"levies\"\ninput = \"levies.csv\"\n"
                           "[[run]]\ngenerator = \"soi\"\ninput = \"soi.csv\"\nset = {" +
                               soiSet +
                               "}\n"
                               "[[run]]\ngenerator = \"revolts\"\ninput = \"revolts.csv\"\n");
    }
    const fs::path& path() const { return dir_.path(); }
    const std::u16string& recipe() const { return path_; }

private:
    TempDir dir_;
    std::u16string path_;
};

// Each change is followed by a build in which just the step it touches may run. The state carries
// over from build to build, so the order of the blocks matters: each starts from the state the
// last one left.
TEST(RecipeBuild, SkipsWhatIsUpToDate) {
    for (unsigned jobs : {1u, 0u}) {
        SCOPED_TRACE(jobs);
        Project p;
        // A new project has no state file, so nothing can be skipped; the second build finds
        // sheets, settings and outputs unchanged.
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::Ran, O::Ran, O::Ran}));
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::UpToDate, O::UpToDate, O::UpToDate}));
        // Another sheet's bytes.
        Append(p.path() / "soi.csv", "\r\n");
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::UpToDate, O::Ran, O::UpToDate}));
        // A changed setting.
        p.Recipe(" cbSOIComments = \"0\" ");
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::UpToDate, O::Ran, O::UpToDate}));
        // The new setting was recorded by the build before, so it counts as a change once only.
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::UpToDate, O::UpToDate, O::UpToDate}));
        // An output deleted, or changed by hand.
        fs::remove(p.path() / "out" / "Levies.inc");
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::Ran, O::UpToDate, O::UpToDate}));
        // The sheet and settings are the same here; it is the output's own bytes that no longer
        // match what the step wrote.
        Append(p.path() / "out" / "AdvRevolts.inc", "x");
        EXPECT_EQ(Build(p.recipe(), {jobs}), (std::vector<O>{O::UpToDate, O::UpToDate, O::Ran}));
        // The second option forces the build, so steps run although nothing has changed since the
        // last one.
        EXPECT_EQ(Build(p.recipe(), {jobs, true}), (std::vector<O>{O::Ran, O::Ran, O::Ran}));
        // The same recipe reached by another path is the same recipe.
        const auto before = fs::current_path();
        // From inside the folder the recipe's path has no folder part, so the loaded inputs and
        // outputs are spelled differently than before. The state must match them all the same.
        fs::current_path(p.path());
        EXPECT_EQ(Build(u"rowsmith.toml", {jobs}), (std::vector<O>{O::UpToDate, O::UpToDate, O::UpToDate}));
        // The working directory belongs to the whole process, so it is put back before the project
        // goes and before other tests use relative paths.
        fs::current_path(before);
    }
}

// A missing sheet fails the middle step. The build must go on to the third, record the two that
// succeeded, and leave the failed one to be tried again.
TEST(RecipeBuild, AFailedStepRunsAgainAndTheOthersStillRun) {
    Project p;
    fs::remove(p.path() / "soi.csv");
    const std::string recipe = ToUtf8(p.recipe());
    auto r = rs::test::RunCli({"build", recipe});
    EXPECT_EQ(r.code, 1);
    // The label in the error shows the path as written in the recipe, while the message names the
    // resolved one, which is why it is taken from the loaded step.
    const std::string sheet = ToUtf8(recipe::Load(p.recipe()).steps[1].input);
    EXPECT_EQ(r.err, "#2 soi soi.csv: The file " + sheet + " was not found\n");
    EXPECT_TRUE(
        std::regex_match(r.out, std::regex("#1 levies levies.csv: ran, 1 file written, [0-9.]+ s\n"
                                           "#2 soi soi.csv: failed, 0 files written, [0-9.]+ s\n"
                                           "#3 revolts revolts.csv: ran, 1 file written, [0-9.]+ s\n"
                                           "3 steps: 2 ran, 0 up to date, 1 failed; 2 files written in [0-9.]+ s\n")))
        << r.out;
    // Nothing was repaired in between: the failed step is tried and fails again, and its
    // neighbours are skipped.
    EXPECT_EQ(Build(p.recipe()), (std::vector<O>{O::UpToDate, O::Failed, O::UpToDate}));
    p.Sheet("soi.csv", "soi/SOI_Europe.csv");
    EXPECT_EQ(Build(p.recipe()), (std::vector<O>{O::UpToDate, O::Ran, O::UpToDate}));

    // A failure inside the run: its message as the window shows it, after the step.
    p.Sheet("levies.csv", "soi/SOI_Europe.csv");
    // Without the output folder the outputs of all three steps are gone as well, so none can count
    // as up to date, and none can create its file.
    fs::remove_all(p.path() / "out");
    Recording rec;
    recipe::Build(recipe::Load(p.recipe()), {}, rec);
    EXPECT_EQ(rec.outcomes, (std::vector<O>{O::Failed, O::Failed, O::Failed}));
    const std::string out = ToUtf8(recipe::Load(p.recipe()).steps[0].output);
    EXPECT_EQ(rec.messages[0],
              std::vector<std::string>{"Cannot create file \"" + out + "/Levies.inc\". No such file or directory"});
}

// Steps 1 and 3 write to "out", steps 2 and 4 to "out2". However many jobs are allowed, step 2 has
// to wait for step 1, and step 4 for step 2, or the files would differ from those of a run in
// order.
TEST(RecipeBuild, LaterStepsSeeWhatEarlierOnesWrote) {
    // Step 2 reads the file that step 1 writes; step 4 writes over the file of step 2.
    TempDir dir;
    fs::create_directories(dir.path() / "out");
    fs::create_directories(dir.path() / "out2");
    dir.Write("levies.csv", ReadBytes(kExamples + "levies/Levies_Europe.csv"));
    dir.Write("soi.csv", ReadBytes(kExamples + "soi/SOI_Europe.csv"));
    dir.Write("revolts.csv", ReadBytes(kExamples + "revolts/AdvRevolts_Europe.csv"));
    const auto recipePath =
        dir.Write("rowsmith.toml",
                  "output = \"out\"\ncodepage = \"windows-1252\"\n"
                  "[[run]]\ngenerator = \"levies\"\ninput = \"levies.csv\"\n"
                  "[[run]]\ngenerator = \"code-strings\"\ninput = \"out/Levies.inc\"\noutput = \"out2\"\n"
                  "[[run]]\ngenerator = \"soi\"\ninput = \"soi.csv\"\n"
                  "[[run]]\ngenerator = \"revolts\"\ninput = \"revolts.csv\"\noutput = \"out2\"\n"
                  "set = { edTribalRevolt = \"CodeStrings.ini\" }\n");
    TempDir expected;
    // Makes the expected files afresh from the current sheets, one command at a time in recipe
    // order. Its second command reads the Levies.inc in the expected tree, so a mistake in the
    // build's order cannot leak into the comparison.
    const auto sequential = [&] {
        for (const char* f : {"out", "out2"}) {
            fs::remove_all(expected.path() / f);
            fs::create_directories(expected.path() / f);
        }
        const std::string e = expected.path().string(), d = dir.path().string();
        const std::vector<std::vector<std::string>> runs = {
            {"levies", "--input", d + "/levies.csv", "--output", e + "/out"},
            {"code-strings", "--input", e + "/out/Levies.inc", "--output", e + "/out2"},
            {"soi", "--input", d + "/soi.csv", "--output", e + "/out"},
            {"revolts", "--input", d + "/revolts.csv", "--output", e + "/out2", "--set",
             "edTribalRevolt=CodeStrings.ini"},
        };
        for (auto args : runs) {
            args.insert(args.end(), {"--codepage", "windows-1252"});
            ASSERT_EQ(rs::test::RunCli(args).code, 0) << testing::PrintToString(args);
        }
    };
    const auto same = [&] {
        EXPECT_EQ(Tree(dir.path() / "out"), Tree(expected.path() / "out"));
        EXPECT_EQ(Tree(dir.path() / "out2"), Tree(expected.path() / "out2"));
    };
    sequential();
    // Eight jobs come first, where step 2 could start too early; one job must give the same files.
    for (unsigned jobs : {8u, 1u}) {
        SCOPED_TRACE(jobs);
        // A stale copy of step 2's sheet, from an earlier build, must not be what it reads.
        dir.Write("out/Levies.inc", "stale\r\n");
        Build(recipePath, {jobs, true});
        same();
    }
    // The file step 2 wrote now holds what step 4 put over it. Step 2 must still count as up to
    // date, or the two would run again in every build.
    EXPECT_EQ(Build(recipePath, {}), (std::vector<O>{O::UpToDate, O::UpToDate, O::UpToDate, O::UpToDate}));
    // Step 1 runs again, and so must the steps that read or write over what it writes.
    Append(dir.path() / "levies.csv", "NULL\r\n");
    sequential();
    // Step 1 runs for its changed sheet, step 2 because it reads Levies.inc, and step 4 because
    // step 2 has just written over its file. Step 3 shares no file with them and is skipped.
    EXPECT_EQ(Build(recipePath, {}), (std::vector<O>{O::Ran, O::Ran, O::UpToDate, O::Ran}));
    same();
    EXPECT_EQ(Build(recipePath, {}), (std::vector<O>{O::UpToDate, O::UpToDate, O::UpToDate, O::UpToDate}));
}

}  // namespace

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// rowsmith-cli with its standard output read line by line, ended when it goes.
class Process {
public:
    // Starts the program with its standard output going into a pipe. Standard error is not
    // redirected and goes where the test's own goes.
    explicit Process(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // Descriptor 1 now refers to the pipe, so both original descriptors can be closed in
            // the child.
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{const_cast<char*>(ROWSMITH_CLI)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer. The strings belong to
            // args, which outlives the call.
            argv.push_back(nullptr);
            execv(ROWSMITH_CLI, argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and the buffered output
            // the child copied from the test process, which exit would run and write a second
            // time.
            _exit(127);
        }
        // The parent must give up its copy of the write end, or read would never report the end of
        // the output after the program exits.
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Process() {
        // A watching build does not end by itself, so it is told to stop before the wait, which
        // would otherwise block. The wait also collects the ended process, so that no zombie stays
        // behind.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(fd_);
    }
    // A copy would signal the same process and close the same descriptor a second time.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The next line, or "" when none comes within the time.
    std::string Line(int ms) {
        // One read can bring several lines, so the buffer is searched before waiting. With
        // "a\nb\n" in it, this call returns "a" and leaves "b\n", which the next call returns
        // without polling.
        for (;;) {
            const size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            // The wait starts anew after each chunk, so ms limits the silence between chunks. The
            // end of the output gives "" as well, and an unfinished line stays in the buffer for
            // the next call.
            if (poll(&p, 1, ms) <= 0) return "";
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    pid_t pid_;
    int fd_;
    std::string buf_;
};

TEST(RecipeBuild, WatchRunsAChangedSheetsStepAgain) {
    Project p;
    // Declared after the project, so it is destroyed first: the program is stopped before the
    // folder it watches goes.
    Process cli({"build", "--watch", ToUtf8(p.recipe())});
    std::vector<std::string> first;
    // The long wait is only a limit for slow machines, as a line is returned once it is there. The
    // loop ends at the summary or at "", so a silent program fails the size check below instead of
    // hanging: three steps and a summary make four lines.
    for (std::string line; (line = cli.Line(30000)) != "";) {
        first.push_back(line);
        if (line.rfind("3 steps:", 0) == 0) break;
    }
    ASSERT_EQ(first.size(), 4u) << testing::PrintToString(first);
    Append(p.path() / "soi.csv", "\r\n");
    // The two calls run from left to right, so the step's line is taken before the summary. Steps
    // that are up to date print no line of their own here and show only in the summary's count.
    const std::string step = cli.Line(30000), summary = cli.Line(30000);
    EXPECT_TRUE(std::regex_match(step, std::regex("#2 soi soi.csv: ran, 1 file written, [0-9.]+ s"))) << step;
    EXPECT_TRUE(
        std::regex_match(summary, std::regex("3 steps: 1 ran, 2 up to date, 0 failed; 1 file written in [0-9.]+ s")))
        << summary;
    // Once only.
    EXPECT_EQ(cli.Line(1500), "");
}

}  // namespace
#endif
