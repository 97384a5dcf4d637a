// "Add to recipe..." and "Build recipe..." in the real window, on the offscreen platform.
#include "StandIns.h"
#include "WindowFixture.h"
#include "app/RecipeActions.h"
#include "recipe/Recipe.h"

#include <QCheckBox>
#include <QCursor>
#include <QPushButton>
#include <QTabWidget>

#include <deque>
#include <regex>

using namespace rs;
using rs::test::TempDir;

namespace {

namespace fs = std::filesystem;

// One heading row and one data row. With the settings at their defaults, converting it writes two
// files, which the counts in the build test rely on.
const std::string kSheet = "UID;Name;Type;Alias\n12;Paris;City;par\n";

// Answers from queues instead of opening modal dialogs, so a test must load its answers before the
// click that asks for them.
struct FakeRecipeDialogs : RecipeDialogs {
    std::deque<QString> recipes;  // answers of both file dialogs; "" is a cancel
    std::deque<int> buttons;
    std::vector<QStringList> buttonCalls;
    // Both file dialogs draw on the one queue, so answers go out in the order the dialogs are
    // shown. An unexpected dialog fails the test and then gets a null string, so the code under
    // test goes on as after a cancel.
    QString Next() {
        if (recipes.empty()) {
            ADD_FAILURE() << "recipe dialog shown without an answer";
            return {};
        }
        QString r = recipes.front();
        recipes.pop_front();
        return r;
    }
    QString RecipeToAddTo(QWidget*) override { return Next(); }
    QString RecipeToBuild(QWidget*) override { return Next(); }
    // Notes the captions before answering, so cancelled questions count in buttonCalls too. The
    // answer is a zero-based index into the captions. Unlike Next(), an empty queue here is no
    // failure but a cancel, -1.
    int Button(QWidget*, const QStringList& captions) override {
        buttonCalls.push_back(captions);
        if (buttons.empty()) return -1;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }
};

class Recipes : public rs::test::Window {
public:
    FakeRecipeDialogs ask;
    // Declared after ask because members are built in order and destroyed in reverse: the dialogs
    // exist for as long as the actions that were given them.
    std::unique_ptr<RecipeActions> actions = std::make_unique<RecipeActions>(*main, dialogs, ask);

    void ShowPage(const char* name) { Find<QTabWidget>("PageControl")->setCurrentWidget(Page(name)); }
    // Keeps the event loop turning until the build ends, for at most two minutes. The assertion
    // leaves only this helper, not the calling test. The last processEvents() delivers what was
    // still queued when the build ended.
    void WaitForBuild() {
        QElapsedTimer clock;
        clock.start();
        while (actions->Building() && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_FALSE(actions->Building()) << "the build did not end";
        QApplication::processEvents();
    }
    // Masks times with exactly two decimals, so "0.07 s" becomes "X.XX s" and a whole line can be
    // compared.
    std::string Status() const {
        static const std::regex seconds("[0-9]+\\.[0-9]{2} s");
        return std::regex_replace(main->StatusText().toStdString(), seconds, "X.XX s");
    }
};

TEST_F(Recipes, AddToRecipeWritesThePagesButtonWithItsChangedFields) {
    TempDir dir;
    fs::create_directories(dir.path() / "sheets");
    fs::create_directories(dir.path() / "out");
    ShowPage("tabConvertData");
    Type("edInputFile", dir.Write("sheets/units.csv", kSheet));
    Type("edOutputPath", rs::FromUtf8((dir.path() / "out").string()));
    Type("edStartLine", std::string("3"));
    Find<QCheckBox>("ckOnlyAlias")->setChecked(true);
    const QString recipe = QString::fromStdU16String(dir.File("rowsmith.toml"));
    ask.recipes = {recipe};
    Click("btAddToRecipe");
    ExpectNoBoxes();
    // Paths are written relative to the recipe's folder although absolute ones were typed, and
    // only the changed fields appear, by name rather than in the order they were set.
    EXPECT_EQ(rs::test::ReadBytes(dir.path() / "rowsmith.toml"),
              "[[run]]\n"
              "generator = \"convert\"\n"
              "input = \"sheets/units.csv\"\n"
              "output = \"out\"\n"
              "set = { ckOnlyAlias = \"1\", edStartLine = \"3\" }\n");
    EXPECT_EQ(main->StatusText(), "Added \"Convert\" to " + recipe);
    EXPECT_TRUE(ask.buttonCalls.empty()) << "a page of one button asks nothing";

    // A page of two buttons asks which; a cancel writes nothing.
    ShowPage("tbWeather");
    // No recipe answer is queued here, so a file dialog after this cancel would fail the test in
    // Next().
    ask.buttons = {-1};
    Click("btAddToRecipe");
    // Index 1 is the second caption, which is why the added step is test-weather2.
    ask.buttons = {1};
    ask.recipes = {recipe};
    Click("btAddToRecipe");
    ASSERT_EQ(ask.buttonCalls.size(), 2u);
    EXPECT_EQ(ask.buttonCalls[1], (QStringList{"Make Script ZIFO - HEW - BUQ", "Make Script KTR - SAV and others..."}));
    const recipe::Recipe r = recipe::Load(recipe.toStdU16String());
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[1].generator->name, "test-weather2");
    ask.recipes = {QString()};
    Click("btAddToRecipe");
    EXPECT_EQ(recipe::Load(recipe.toStdU16String()).steps.size(), 2u);
    ExpectNoBoxes();
}

TEST_F(Recipes, BuildRecipeRunsTheStepsWithTheStatusLineShowingThem) {
    TempDir dir;
    fs::create_directories(dir.path() / "out");
    dir.Write("a.csv", kSheet);
    dir.Write("w.csv", "a\n");
    const std::string recipe = rs::ToUtf8(dir.Write("r.toml",
                                                    "output = \"out\"\n"
                                                    "[[run]]\ngenerator = \"convert\"\ninput = \"a.csv\"\n"
                                                    "[[run]]\ngenerator = \"convert\"\ninput = \"none.csv\"\n"
                                                    "[[run]]\ngenerator = \"test-weather2\"\ninput = \"w.csv\"\n"));
    // Set before the click: the third step then cannot finish, and the status stays at "2 of 3"
    // long enough to be read.
    rs::test::gHoldWeather2 = true;
    ask.recipes = {QString::fromStdString(recipe)};
    Find<QPushButton>("btBuildRecipe")->click();
    // While it builds, nothing else runs.
    ASSERT_TRUE(actions->Building());
    EXPECT_TRUE(main->Running());
    EXPECT_FALSE(Find<QPushButton>("sbConvert")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btBuildRecipe")->isEnabled());
    QElapsedTimer clock;
    clock.start();
    while (Status().find("2 of 3") == std::string::npos && clock.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // A failed step counts as done: a.csv ran and none.csv failed, which makes two. The part after
    // the semicolon tells of the step that ended last.
    EXPECT_EQ(Status(), "Building r.toml: 2 of 3 steps; #2 convert none.csv: failed, 0 files written, X.XX s");
    // Must come before the wait, or the held step would keep the build going until the time limit.
    rs::test::gHoldWeather2 = false;
    WaitForBuild();
    EXPECT_FALSE(main->Running());
    EXPECT_TRUE(Find<QPushButton>("sbConvert")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The three files are two from the convert step and one from the weather step, which still ran
    // after the failure before it.
    EXPECT_TRUE(std::regex_match(main->StatusText().toStdString(),
                                 std::regex("3 steps: 2 ran, 0 up to date, 1 failed; 3 files written in [0-9.]+ s")))
        << main->StatusText().toStdString();
    // The error's label keeps the input as the recipe spells it, but its reason gives the path as
    // Load() resolves it, so that is read from there.
    const std::string missing = rs::ToUtf8(recipe::Load(rs::FromUtf8(recipe)).steps[1].input);
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"#2 convert none.csv: The file " + missing + " was not found"});
    EXPECT_TRUE(dialogs.messages.empty());
    // The same files as the command line's.
    TempDir cli;
    ASSERT_EQ(
        rs::test::RunCli({"convert", "--input", (dir.path() / "a.csv").string(), "--output", cli.path().string()}).code,
        0);
    // Goes through the command line's files only, since the build's folder also holds the weather
    // step's file.
    for (const auto& name : cli.List())
        EXPECT_EQ(rs::test::ReadBytes(dir.path() / "out" / name), cli.Read(name)) << name;

    // Again: nothing to do but the failed step.
    dialogs.errors.clear();
    ask.recipes = {QString::fromStdString(recipe)};
    Click("btBuildRecipe");
    WaitForBuild();
    // The two steps that succeeded are skipped, while the failed one is tried again and fails
    // again, its input still being absent.
    EXPECT_TRUE(std::regex_match(main->StatusText().toStdString(),
                                 std::regex("3 steps: 0 ran, 2 up to date, 1 failed; 0 files written in [0-9.]+ s")))
        << main->StatusText().toStdString();
}

TEST_F(Recipes, ARecipeThatCannotBeUsedIsReportedAndNothingRuns) {
    TempDir dir;
    const std::string recipe = rs::ToUtf8(
        dir.Write("r.toml", "output = \"o\"\n[[run]]\ngenerator = \"levis\"\ninput = \"a\"\n"));
    ask.recipes = {QString::fromStdString(recipe)};
    Click("btBuildRecipe");
    EXPECT_FALSE(actions->Building());
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{recipe + ":3: Unknown generator: levis"});
    // Not even the output folder "o" has been made.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"r.toml"});
}

TEST_F(Recipes, TheActionsFitAndTheirKeysAreTakenOnNoPage) {
    main->show();
    QApplication::processEvents();
    QWidget* area = Find("Actions");
    for (QPushButton* b : area->findChildren<QPushButton*>()) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        // geometry() is relative to a button's parent, so the comparison suits buttons placed
        // directly in the area.
        EXPECT_TRUE(area->rect().contains(b->geometry())) << b->objectName().toStdString();
    }
    for (const char* action : {"btAddToRecipe", "btBuildRecipe"}) {
        const QKeySequence key = QKeySequence::mnemonic(Find<QPushButton>(action)->text());
        ASSERT_FALSE(key.isEmpty()) << action;
        // Covers buttons on hidden pages and the other action as well. A caption without a
        // mnemonic gives an empty sequence, which cannot equal the key checked above.
        for (QAbstractButton* b : main->findChildren<QAbstractButton*>())
            if (b != Find<QPushButton>(action)) {
                EXPECT_NE(QKeySequence::mnemonic(b->text()), key) << b->objectName().toStdString() << " and " << action;
            }
    }
}

}  // namespace
