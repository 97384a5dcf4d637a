// The real window, driven through its controls, with the splitter and stand-in generators.
#include "WindowFixture.h"
#include "app/Style.h"
#include "app/URowsmith.h"
#include "app/Mnemonics.h"
#include "app/UpDown.h"
#include "support/TestSupport.h"
#include "text/Failure.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace rs;
using rs::test::Ansi;
using rs::test::Crlf;
using rs::test::DropOn;
using rs::test::FakeDialogs;
using rs::test::TempDir;
using rs::test::Window;

namespace {

// Drives the main window through its controls and checks what a user would see: layout, dialogs,
// drops, conversions, error reports and the pages built from the registry. The Window fixture
// gives each test an empty settings store and a TMain whose dialogs are answered from the queues
// of FakeDialogs, so an answer has to be queued before the click that asks for it. Click also
// processes events until a started run has ended, which is why results can be checked right after
// it. Runs read a sheet in a TempDir and mostly write beside it. The last three tests need no main
// window and check the modal boxes, the style loader and the filter conversion.
const std::string kSheet = "UID;Name;Type;Alias\n12;Paris;City;par\n";

TEST_F(Window, StartState) {
    EXPECT_EQ(main->windowTitle().toStdString(), "CSV file to TORVEX data files 0.85");
    // The client area of 808 x 524, and the status line under it.
    EXPECT_EQ(main->size(), QSize(808, 524 + TMain::kStatusHeight));
    EXPECT_EQ(Find("StatusLine")->geometry(), QRect(0, 524, 808, TMain::kStatusHeight));
    EXPECT_EQ(main->StatusText().toStdString(), "");
    EXPECT_EQ(main->minimumSize(), main->maximumSize()) << "the border does not resize";
    const Qt::WindowFlags flags = main->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(main->font().pointSize(), 8);
    // The window opens centred in the available area, which leaves out space reserved by the
    // desktop, such as a task bar.
    EXPECT_EQ(main->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    EXPECT_EQ(Text("edInputFile"), "");
    EXPECT_EQ(Text("edOutputPath"), "");
    EXPECT_EQ(main->CSVFile().Count(), 0);

    const std::pair<const char*, const char*> captions[] = {
        {"nbInputFile", "Input CSV file"},
        {"lbOutputPath", "Output Path"},
        {"lbHintNumbering", "All numbering start at 1, there is no column or line 0"},
    };
    for (const auto& [name, caption] : captions) EXPECT_EQ(Find<QLabel>(name)->text().toStdString(), caption) << name;
    EXPECT_TRUE(Find<QLabel>("lbHintNumbering")->font().bold());
    EXPECT_EQ(LabelOf(Find("edInputFile")), "Input CSV file");
    EXPECT_EQ(LabelOf(Find("edOutputPath")), "Output Path");
    for (const char* name : {"sbInput", "sbSelectDir"}) EXPECT_EQ(Find<QToolButton>(name)->text().toStdString(), "...");

    auto* pages = Find<QTabWidget>("PageControl");
    EXPECT_EQ(pages->geometry(), QRect(0, 524 - 291, 808, 291));
    // The page shown at the start is the second tab, so the start page is set on its own and does
    // not follow from the tab order.
    EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "tabExtractCities");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"tabConvertData", "Convert Data"},
        {"tabExtractCities", "Regions.CSV"},
        {"tsAreas", "Areas"},
        {"tsRaiseDismiss", "Raise/Dismiss"},
        {"tsTerrains", "Terrains"},
        {"tsOOB", "Setup, Events"},
        {"tbWeather", "Weather"},
        {"tsLocalize", "Localize"},
        {"TabSheet1", "AreaExInf"},
        {"TabSheet2", "Col/Revs"},
    };
    std::vector<std::pair<std::string, std::string>> shown;
    for (int i = 0; i < pages->count(); ++i)
        shown.emplace_back(pages->widget(i)->objectName().toStdString(), pages->tabText(i).toStdString());
    // Comparing the whole list fixes order, names and captions at once. Pages without a registered
    // generator, such as tsAreas, must be in it too.
    EXPECT_EQ(shown, expected);
}

TEST_F(Window, TabOrderStartsWithTheCommonFields) {
    main->show();
    main->activateWindow();
    // Keyboard focus belongs to the active window; without this focusWidget() could be null and
    // the events below would have no receiver.
    QApplication::setActiveWindow(main.get());
    Find("edInputFile")->setFocus();
    QApplication::processEvents();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 5; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Each Tab goes to whichever widget has the focus at that moment, so the presses walk on
        // from one control to the next. The starting field plus five presses give the six entries
        // checked below.
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        visited.push_back(QApplication::focusWidget());
    }
    ASSERT_EQ(visited.size(), 6u);
    const char* common[] = {"edInputFile", "sbInput", "edOutputPath", "sbSelectDir", "btDefaults"};
    for (size_t i = 0; i < std::size(common); ++i) EXPECT_EQ(visited[i], Find(common[i])) << common[i];
    // The page control takes the focus on its tab bar.
    auto* pages = Find<QTabWidget>("PageControl");
    EXPECT_TRUE(visited[5] == pages || pages->isAncestorOf(visited[5]));
}

TEST_F(Window, ConvertDataPageHasEverySetting) {
    QWidget* page = Page("tabConvertData");
    struct Field {
        const char* name;
        const char* label;
        const char* value;
    };
    const Field fields[] = {
        {"edOutputExt", "Output ext.", "ini"},
        {"edIndexName", "Column(s) used for file name", "1;2;3"},
        {"edStartLine", "Start reading at line", "1"},
        {"edAlias", "Column used for alias", "4"},
        {"edKeyToValueSeparator", "Key to val separator", " = "},
    };
    // The label is looked up through its buddy, so this also checks that each caption is attached
    // to its own field and does not merely stand near it.
    for (const Field& f : fields) {
        auto* edit = Find<QLineEdit>(f.name);
        EXPECT_TRUE(page->isAncestorOf(edit)) << f.name;
        EXPECT_EQ(edit->text().toStdString(), f.value) << f.name;
        EXPECT_EQ(LabelOf(edit), f.label) << f.name;
    }
    auto* only = Find<QCheckBox>("ckOnlyAlias");
    // The caption may carry a mnemonic mark, which is stripped before the comparison so that the
    // choice of shortcut letter does not matter here.
    EXPECT_EQ(WithoutMnemonic(only->text()).toStdString(), "Make only the alias file");
    EXPECT_FALSE(only->isChecked());
    EXPECT_TRUE(page->isAncestorOf(Find<UpDown>("udStartRead")));
    EXPECT_EQ(WithoutMnemonic(Find<QPushButton>("sbConvert")->text()).toStdString(), "Convert");

    // Texts shown as written: "<space>" is no markup.
    std::vector<std::string> texts;
    // With automatic format detection Qt could take a text such as <space> for a tag and hide it,
    // hence the check that each label on the page is plain text.
    for (QLabel* l : page->findChildren<QLabel*>()) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        texts.push_back(l->text().toStdString());
    }
    for (const char* t : {"(without dot)", "Note: default is <space><equal><space>",
                          "Data with a NULL or column with a \xC2\xA7 are not exported"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;

    // TabChain follows the focus chain once around from edOutputExt and keeps the named controls
    // of this page that accept Tab. A control added, removed or moved in the chain therefore
    // changes this list, even if it looks right on screen.
    EXPECT_EQ(
        TabChain(page, Find("edOutputExt")),
        (std::vector<std::string>{"edOutputExt", "sbmdl",       "sbuni",         "sbstr",       "sbini",
                                  "sbabi",       "sbFac",       "sbMer",         "sbRes",       "sbEth",
                                  "sbRel",       "sbTorvex",    "sbFactionMods", "sbRulers",    "sbrgd",
                                  "sbdpl",       "sbale",       "sbbpl",         "sbAia",       "edIndexName",
                                  "edStartLine", "udStartRead", "edAlias",       "ckOnlyAlias", "edKeyToValueSeparator",
                                  "sbConvert"}));
}

TEST_F(Window, ExtensionButtonsSetTheOutputExtension) {
    // The caption is also the text that the click writes, without a dot. It can't be derived from
    // the control name: sbFactionMods gives fmd and sbRulers gives rul.
    const std::pair<const char*, const char*> buttons[] = {
        {"sbmdl", "mdl"},       {"sbuni", "uni"},         {"sbstr", "str"},    {"sbini", "ini"}, {"sbabi", "abi"},
        {"sbFac", "fac"},       {"sbMer", "mer"},         {"sbRes", "res"},    {"sbEth", "eth"}, {"sbRel", "rel"},
        {"sbTorvex", "torvex"}, {"sbFactionMods", "fmd"}, {"sbRulers", "rul"}, {"sbrgd", "rgd"}, {"sbdpl", "dpl"},
        {"sbale", "ale"},       {"sbbpl", "bpl"},         {"sbAia", "aia"},
    };
    QWidget* previous = Find("edOutputExt");
    for (const auto& [name, caption] : buttons) {
        auto* b = Find<QToolButton>(name);
        EXPECT_EQ(b->text().toStdString(), caption);
        // One row beside the field, left to right.
        EXPECT_GE(b->x(), previous->x() + previous->width()) << name;
        // Centres are compared because the field and the buttons may differ in height while still
        // standing in one row.
        EXPECT_EQ(b->geometry().center().y(), Find("edOutputExt")->geometry().center().y()) << name;
        // Moving the reference on makes the next button be measured against this one, so the row
        // is checked for order and overlap pair by pair.
        previous = b;
        b->click();
        EXPECT_EQ(Text("edOutputExt"), caption);
    }
    ExpectNoBoxes();
}

TEST_F(Window, SpinnerWritesItsPositionIntoTheField) {
    auto* ud = Find<UpDown>("udStartRead");
    struct Step {
        const char* typed;  // nullptr: leave the field as it is
        int steps;
        const char* shown;
    };
    // The steps build on each other. From the start value 1 one press gives 2; a typed 7 is picked
    // up and gives 8, and two presses down give 6. At 100 and 0 the value stays at the end of the
    // range. The typed 250 lies outside it, so the press counts from the last position, 1, and
    // shows 2.
    const Step steps[] = {
        {nullptr, 1, "2"}, {"7", 1, "8"},   {nullptr, -2, "6"}, {"100", 1, "100"},
        {"0", -1, "0"},    {"abc", 1, "1"}, {"250", 1, "2"},
    };
    for (const Step& s : steps) {
        if (s.typed) Type("edStartLine", std::string(s.typed));
        // The sign picks the button and the amount is the number of presses, so -2 means two
        // clicks down.
        for (int i = 0; i < std::abs(s.steps); ++i) (s.steps > 0 ? ud->UpButton() : ud->DownButton())->click();
        EXPECT_EQ(Text("edStartLine"), s.shown) << (s.typed ? s.typed : "") << " " << s.steps;
    }
    // The field itself takes what a number field takes.
    Find<QLineEdit>("edStartLine")->clear();
    // Real key presses are needed here, since setText, which Type uses, goes past the input check
    // of a line edit. The letters and the semicolon are dropped and -12 is left, so a minus sign
    // is accepted although the spinner stops at 0.
    QTest::keyClicks(Find<QLineEdit>("edStartLine"), QStringLiteral("a;b-12"));
    EXPECT_EQ(Text("edStartLine"), "-12");
}

TEST_F(Window, ChoosingAndCancellingTheInputFile) {
    struct Step {
        const char* typedIn;  // typed into both fields before the press (nullptr: nothing)
        const char* answer;   // "" cancels
        const char* offered;  // the name the dialog starts with
        const char* input;
        const char* output;
    };
    // Each row starts from the state the row before it left. The dialog is offered the last
    // confirmed file, not the text in the field: in the third row both fields hold typed, yet
    // /data/sheet.csv is offered and the cancel brings back file and folder. The last row takes a
    // path with non-ASCII letters through the dialog and into both fields.
    const Step steps[] = {
        {"typed", "", "", "typed", "typed"},                            // nothing confirmed yet
        {nullptr, "/data/sheet.csv", "", "/data/sheet.csv", "/data"},   // the folder of the file
        {"typed", "", "/data/sheet.csv", "/data/sheet.csv", "/data"},   // a cancel restores the choice
        {nullptr, "/sheet.csv", "/data/sheet.csv", "/sheet.csv", "/"},  // the root keeps its separator
        {nullptr, "/d\xC3\xA9p\xC3\xB4t/s.csv", "/sheet.csv", "/d\xC3\xA9p\xC3\xB4t/s.csv", "/d\xC3\xA9p\xC3\xB4t"},
    };
    for (const Step& s : steps) {
        if (s.typedIn) {
            Type("edInputFile", std::string(s.typedIn));
            Type("edOutputPath", std::string(s.typedIn));
        }
        // Queued before the click, because FakeDialogs records a test failure when a dialog opens
        // with no answer waiting.
        dialogs.files.push_back(QString::fromUtf8(s.answer));
        Click("sbInput");
        EXPECT_EQ(Text("edInputFile"), s.input) << s.answer;
        EXPECT_EQ(Text("edOutputPath"), s.output) << s.answer;
        ASSERT_FALSE(dialogs.opens.empty());
        EXPECT_EQ(dialogs.opens.back().filter, "CSV file (*.csv)");
        EXPECT_EQ(dialogs.opens.back().fileName, s.offered);
    }
    ExpectNoBoxes();
}

TEST_F(Window, FolderChooser) {
    TempDir dir;
    struct Step {
        std::string typed;  // the output folder before the press
        QString answer;     // "" cancels
        std::string root;   // where the chooser opens
        std::string result;
    };
    // The chooser opens in the typed folder if that exists and otherwise at the root, as for kept,
    // for the empty text and for gone, which is not created. Unlike the input file dialog, a
    // cancel leaves the typed text as it is. The chosen folder itself need not exist.
    const Step steps[] = {
        {"kept", "", "/", "kept"},
        {"kept", "/tmp/out", "/", "/tmp/out"},
        {dir.path().string(), "", dir.path().string(), dir.path().string()},  // an existing folder
        {(dir.path() / "gone").string(), "", "/", (dir.path() / "gone").string()},
        {"", "", "/", ""},
    };
    for (const Step& s : steps) {
        Type("edOutputPath", s.typed);
        dialogs.folders.push_back(s.answer);
        Click("sbSelectDir");
        EXPECT_EQ(Text("edOutputPath"), s.result) << s.typed;
        ASSERT_FALSE(dialogs.folderCalls.empty());
        EXPECT_EQ(dialogs.folderCalls.back().caption, "Choose an output folder");
        EXPECT_EQ(dialogs.folderCalls.back().root, s.root) << s.typed;
    }
    ExpectNoBoxes();
}

using Files = std::map<std::string, std::string>;

// Reads back what a run left in the folder, apart from its input. As the whole map is compared, an
// unexpected extra file fails a test just as a missing one does.
Files Outputs(const TempDir& dir) {
    Files out;
    for (const auto& name : dir.List())
        if (name != "sheet.csv") out[name] = dir.Read(name);
    return out;
}

TEST_F(Window, ConvertRunsTheSplitterOnTheWindowsFields) {
    struct Case {
        const char* name;
        std::function<void(Window&)> set;
        Files expected;
    };
    // The first case names the file from columns 1, 2 and 3, hence 12ParisCity, and takes the
    // alias par from column 4. The second would name files from column 2, but the alias box
    // suppresses them. In the third the spinner moves the key line from 1 to 2, leaving no data
    // line, and the alias file is still written, empty.
    const Case cases[] = {
        {"defaults: the worked example",
         [](Window&) {},
         {{"12ParisCity.ini", Crlf({"UID = 12", "Name = Paris", "Type = City", "Alias = par"})},
          {"ini_Alias.ini", Crlf({"$par = 12"})}}},
        {"fields as set in the window",
         [](Window& w) {
             w.Click("sbuni");
             w.Type("edIndexName", std::string("2"));
             w.Type("edKeyToValueSeparator", std::string("="));
             w.Click("ckOnlyAlias");
         },
         {{"uni_Alias.ini", Crlf({"$par=12"})}}},
        {"key line from the spinner",
         [](Window& w) {
             w.Find<UpDown>("udStartRead")->UpButton()->click();
             w.Type("edIndexName", std::string("1"));
         },
         {{"ini_Alias.ini", ""}}},  // line 2 names the keys and is the last line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Window and store are both replaced, so that fields set by one case cannot reach the next
        // through saved settings.
        FreshStart();
        TempDir dir;
        Type("edInputFile", dir.Write("sheet.csv", Ansi(kSheet)));
        Type("edOutputPath", dir.u16());
        c.set(*this);
        Click("sbConvert");
        ExpectNoBoxes();
        EXPECT_EQ(Outputs(dir), c.expected);
        // The count includes the key line: one line of names and one of data make 2.
        EXPECT_EQ(main->CSVFile().Count(), 2);
        // A second press replaces the files with the same bytes.
        Click("sbConvert");
        // Had the second run appended to the files, the contents would be doubled here.
        EXPECT_EQ(Outputs(dir), c.expected);
        ExpectNoBoxes();
    }
}

TEST_F(Window, FrameMessagesEndTheRunBeforeAnythingIsWritten) {
    TempDir dir;
    const std::u16string sheet = dir.Write("sheet.csv", Ansi(kSheet));
    struct Case {
        std::u16string input, output;
        std::string message;
    };
    // The order of the checks shows in the cases. With both fields empty the missing file is
    // reported, so the input is looked at before the folder. The empty name leaves two spaces in
    // that message.
    const Case cases[] = {
        {u"", u"", "The file  was not found"},
        {dir.File("missing.csv"), dir.u16(), "The file " + dir.path().string() + "/missing.csv was not found"},
        {sheet, u"", "No output folder is set"},
    };
    for (const Case& c : cases) {
        // The recorder lives as long as the test, so without clearing, the messages of earlier
        // cases would be compared again.
        dialogs.messages.clear();
        Type("edInputFile", c.input);
        Type("edOutputPath", c.output);
        Click("sbConvert");
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(dialogs.errors.empty());
        EXPECT_EQ(dir.List(), std::vector<std::string>{"sheet.csv"});
        // In the last case the sheet exists, but the count stays 0: the output folder is checked
        // before the sheet is loaded into the window.
        EXPECT_EQ(main->CSVFile().Count(), 0);
    }
}

#ifndef _WIN32
// The window keeps its last sheet; a large one, mapped during the run, is its own afterwards, so
// a program may write the file at once (with a lease still held, an open that may not wait fails).
TEST_F(Window, ALargeSheetKeptAfterItsRunHoldsNoLease) {
    TempDir dir;
    std::string sheet = "UID;Name;Type;Alias\r\n";
    int rows = 1;
    // Rows are added until the text reaches 9 MiB. The counter starts at 1 for the key line, so
    // after the loop it is the total number of lines, and the last data row carries the number
    // rows - 1.
    for (; sheet.size() < (size_t(9) << 20); ++rows) sheet += std::to_string(rows) + ";Paris;City;p" + std::to_string(rows) + "\r\n";
    const std::u16string path = dir.Write("sheet.csv", sheet);
    Type("edInputFile", path);
    Type("edOutputPath", dir.u16());
    // Without this the run would write a file for each of the many rows; the alias file alone is
    // enough to have the sheet read.
    Click("ckOnlyAlias");
    Click("sbConvert");
    ExpectNoBoxes();
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"ini_Alias.ini", "sheet.csv"}));
    EXPECT_EQ(main->CSVFile().Count(), rows);
    // With O_NONBLOCK an open that conflicts with a lease fails at once instead of waiting for the
    // holder to give it up, so a lease still held shows as an error and not as a slow test.
    const int fd = ::open(ToUtf8(path).c_str(), O_WRONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) ::close(fd);
    const std::string last = std::to_string(rows - 1);
    // Index 0 is the key line, so the last row is at rows - 1. Reading it after the run shows that
    // the window still has the text to the very end.
    EXPECT_EQ(main->CSVFile().Get(rows - 1), FromUtf8(last + ";Paris;City;p" + last));
}
#endif

TEST_F(Window, FailuresReachTheUserAndTheWindowGoesOn) {
    TempDir dir;
    const std::u16string sheet = dir.Write("sheet.csv", Ansi(kSheet));
    const std::string missing = dir.path().string() + "/missing";
    Type("edInputFile", sheet);

    // The splitter reports its own failed save.
    Type("edOutputPath", FromUtf8(missing));
    Click("sbConvert");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Exception in line 12;Paris;City;par\nCannot create file \"" +
                                                         missing + "/12ParisCity.ini\". No such file or directory"});
    EXPECT_TRUE(dialogs.errors.empty());

    // A key line outside the file reaches the default error report.
    dialogs.messages.clear();
    Type("edOutputPath", dir.u16());
    // Lines are numbered from 1 for the user and from 0 in the list, so 0 asks for index -1, the
    // number in the report.
    Type("edStartLine", std::string("0"));
    Click("sbConvert");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"List index out of bounds (-1)"});
    EXPECT_TRUE(dialogs.messages.empty());

    // A save of the frame that fails reaches it too.
    dialogs.errors.clear();
    Type("edOutputPath", FromUtf8(missing));
    Click("btMakeWeather");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot create file \"" + missing +
                                                       "/weather.txt\". No such file or directory"});

    // And the window still works.
    dialogs.errors.clear();
    // Both fields still hold the values that caused the failures and must be put right before the
    // window can convert again.
    Type("edOutputPath", dir.u16());
    Type("edStartLine", std::string("1"));
    Click("sbConvert");
    ExpectNoBoxes();
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"12ParisCity.ini", "ini_Alias.ini", "sheet.csv"}));
}

TEST_F(Window, AFailureThatEscapesAHandlerIsTheErrorReport) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string error;
    };
    // One case for each kind of report: the program's own Failure, a std::exception shown by its
    // text, bad_alloc with wording of its own, and a thrown int, which carries no text at all.
    const Case cases[] = {
        {"failure", [] { throw Failure(u"Disk gone"); }, "Disk gone"},
        {"standard exception", [] { throw std::runtime_error("broken dialog"); }, "broken dialog"},
        {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"anything else", [] { throw 7; }, "Unknown failure"},
    };
    for (const Case& c : cases) {
        dialogs.errors.clear();
        // FakeDialogs calls this before it looks at its answers, so the throw leaves the dialog
        // early and no answer has to be queued for this click.
        dialogs.onOpen = c.fail;
        Click("sbInput");
        EXPECT_EQ(dialogs.errors, std::vector<std::string>{c.error}) << c.name;
        // The next press works.
        dialogs.onOpen = nullptr;
        dialogs.files.push_back("/x/" + QString::fromUtf8(c.name) + ".csv");
        Click("sbInput");
        EXPECT_EQ(Text("edInputFile"), "/x/" + std::string(c.name) + ".csv");
        // Still the one error from the failed press; the second press added none.
        EXPECT_EQ(dialogs.errors.size(), 1u);
    }
    // A generator that throws what the frame does not know.
    dialogs.errors.clear();
    // The fields hold a made-up path from the loop above. A real sheet and folder are needed for
    // the frame to pass its own checks and reach the generator, which then throws an int.
    Type("edInputFile", dir.Write("sheet.csv", "a\n"));
    Type("edOutputPath", dir.u16());
    Click("btColAreas");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Unknown failure"});
}


TEST_F(Window, DroppingACsvFileChoosesIt) {
    TempDir dir;
    const std::string folder = dir.path().string();
    struct Case {
        const char* target;
        std::string file;
        bool taken;
        std::string input, output, status;
    };
    // The rows follow on from each other, so a refused drop must show the fields of the row
    // before. The extension is matched without regard to case, as UNITS.CSV shows. The last row
    // drops a folder that has no .csv name either, and the folder text is the one expected.
    const Case cases[] = {
        {"Main", "/data/sheet.csv", true, "/data/sheet.csv", "/data", ""},
        {"edInputFile", "/other/UNITS.CSV", true, "/other/UNITS.CSV", "/other", ""},
        {"edOutputPath", "/x/y.csv", true, "/x/y.csv", "/x", ""},
        {"Main", "/data/notes.txt", false, "/x/y.csv", "/x", "Not a .csv file: /data/notes.txt"},
        {"edInputFile", "/data/notes.txt", false, "/x/y.csv", "/x", "Not a .csv file: /data/notes.txt"},
        // A folder sets the output folder, on the output field only.
        {"edOutputPath", folder, true, "/x/y.csv", folder, ""},
        {"edInputFile", "/", false, "/x/y.csv", folder, "A folder is taken on Output Path only: /"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so that the text of an earlier refusal cannot pass for the result
        // of this drop.
        main->findChild<QLabel*>(QStringLiteral("lbStatus"))->clear();
        // The window itself needs its own branch, because Find searches the children of the window
        // and would throw for it.
        QWidget* target = std::string(c.target) == "Main" ? main.get() : Find(c.target);
        EXPECT_EQ(DropOn(target, {QUrl::fromLocalFile(QString::fromStdString(c.file))}), c.taken);
        EXPECT_EQ(Text("edInputFile"), c.input);
        EXPECT_EQ(Text("edOutputPath"), c.output);
        EXPECT_EQ(main->StatusText().toStdString(), c.status);
    }
    // The dropped file is the dialog's choice: a cancel restores it.
    Type("edInputFile", std::string("typed"));
    dialogs.files.push_back("");
    Click("sbInput");
    EXPECT_EQ(Text("edInputFile"), "/x/y.csv");
    EXPECT_EQ(dialogs.opens.back().fileName, "/x/y.csv");
    // A refused file is reported on the status line alone and opens no box.
    ExpectNoBoxes();
}

TEST_F(Window, PagesAreBuiltFromTheRegistry) {
    QWidget* terrains = Page("tsTerrains");
    auto* keys = Find<QLineEdit>("edUniquesKeys");
    EXPECT_TRUE(terrains->isAncestorOf(keys));
    EXPECT_EQ(keys->text().toStdString(), "15");
    EXPECT_EQ(LabelOf(keys), "Uniques keys last line");
    EXPECT_EQ(keys->toolTip().toStdString(), "The last line where uniques keys (not depending of a weather) end");
    EXPECT_EQ(keys->cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_NE(Find("edNumberOfMove")->cursor().shape(), Qt::WhatsThisCursor) << "no hint, no help cursor";
    EXPECT_EQ(Text("edName"), "a<b>");
    EXPECT_EQ(LabelOf(Find("edName")), "Name <with> & sign");
    // In a caption Qt reads a single & as a shortcut mark, so the text has to be escaped when the
    // box is built; stripping the mnemonic must give back the text of the spec.
    EXPECT_EQ(WithoutMnemonic(Find<QCheckBox>("ckFlag")->text()).toStdString(), "Flag & more")
        << "an & is shown, not a mnemonic";
    EXPECT_EQ(Find<QLabel>("lbTerrainsUse")->text().toStdString(), "Use Terrains_xxx.xls, one sheet for each export");
    EXPECT_EQ(Find<QLabel>("lbMarkup")->textFormat(), Qt::PlainText);
    auto* memo = Find<QPlainTextEdit>("MemoTerrain");
    EXPECT_EQ(memo->toPlainText().toStdString(), "first line \nsecond line");
    EXPECT_FALSE(memo->isReadOnly());

    // Radio group with presets.
    EXPECT_EQ(Find<QGroupBox>("rgGame")->title().toStdString(), "Game");
    EXPECT_EQ(Find<QRadioButton>("rgGame_0")->text().toStdString(), "KTR/LUT and newer");
    EXPECT_EQ(Find<QRadioButton>("rgGame_1")->text().toStdString(), "Previous");
    EXPECT_TRUE(Find<QRadioButton>("rgGame_0")->isChecked());
    EXPECT_EQ(Text("edNumberOfMove"), "14") << "the start value, not the first preset";
    // The second item applies its preset: 15 becomes 8, 14 becomes 12 and the box is ticked.
    Click("rgGame_1");
    EXPECT_EQ(Text("edUniquesKeys"), "8");
    EXPECT_EQ(Text("edNumberOfMove"), "12");
    EXPECT_TRUE(Find<QCheckBox>("ckFlag")->isChecked());
    // Unticked by hand, since the first preset has no entry for this box. Going back to it must
    // leave the box unticked, just as it leaves the name edited below.
    Find<QCheckBox>("ckFlag")->setChecked(false);
    Type("edName", std::string("kept"));
    Click("rgGame_0");
    EXPECT_EQ(Text("edUniquesKeys"), "15");
    EXPECT_EQ(Text("edNumberOfMove"), "12");
    EXPECT_FALSE(Find<QCheckBox>("ckFlag")->isChecked());
    EXPECT_EQ(Text("edName"), "kept");

    // The button gathers the common fields and its page's fields into the record.
    TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", "a\nb\n"));
    Type("edOutputPath", dir.u16());
    // Selected again so that the record differs from the start values: 8 and 12 from the preset, a
    // ticked box written as 1, and the radio group written as the index of its item.
    Click("rgGame_1");
    Click("btMakeTerrains");
    ExpectNoBoxes();
    EXPECT_EQ(dir.Read("terrain.txt"),
              Crlf({"rows=2", "edUniquesKeys=8", "edNumberOfMove=12", "edName=kept", "ckFlag=1", "rgGame=1"}));
    EXPECT_EQ(main->CSVFile().Count(), 2);

    // Two generators of a page share one field.
    EXPECT_EQ(Page("tbWeather")->findChildren<QLineEdit*>("edShared").size(), 1);
    EXPECT_EQ(Page("tbWeather")->findChildren<QLabel*>("lbWeatherUse").size(), 1);
    EXPECT_EQ(Text("edShared"), "11");
    // A value that neither spec contains shows that both runs read this one field and not their
    // own defaults.
    Type("edShared", std::string("7"));
    Click("btMakeWeather");
    Click("btMakeWeather2");
    ExpectNoBoxes();
    EXPECT_EQ(dir.Read("weather.txt"), Crlf({"rows=2", "edShared=7"}));
    EXPECT_EQ(dir.Read("weather2.txt"), Crlf({"rows=2", "edShared=7", "edOwn=x"}));

    // A help button shows its text.
    EXPECT_EQ(Find<QPushButton>("btHelpColonialAreas")->text().toStdString(), "?");
    // The text goes to the message box unchanged, with its tags and its unusual line break. This
    // comes after the checks for no boxes, which it would make fail.
    Click("btHelpColonialAreas");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Help <b>text</b>\n\rsecond line"});

    // A page whose generator has not registered exists, empty.
    EXPECT_TRUE(Page("tsAreas")->findChildren<QPushButton*>().isEmpty());
}

TEST(ModalBoxes, AreTitledWithTheProgramAndShowPlainText) {
    struct Seen {
        std::string title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
    };
    // Closes the box as soon as it is up; never waits on a person.
    auto watch = [](Seen& seen) {
        // Showing a modal box blocks the caller in an event loop of its own, so the closer has to
        // be running beforehand. It looks every 5 ms until a message box is up, copies what it
        // shows and closes it, which lets the blocked call return.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = {box->windowTitle().toStdString(), box->text().toStdString(), box->icon(), box->textFormat()};
                box->done(0);
                // Deleted later because this code runs inside the timer's own signal. The timer is
                // then gone, so each box needs a new watch.
                timer->deleteLater();
            }
        });
        timer->start(5);
    };
    ModalDialogs dialogs;
    Seen message, error;
    watch(message);
    dialogs.Message(nullptr, QStringLiteral("Data: <b>x</b>"));
    watch(error);
    dialogs.Error(nullptr, QStringLiteral("List index out of bounds (5)"));
    EXPECT_EQ(message.title, "Rowsmith");
    EXPECT_EQ(message.text, "Data: <b>x</b>");
    EXPECT_EQ(message.format, Qt::PlainText);
    EXPECT_EQ(error.title, "Rowsmith");
    EXPECT_EQ(error.text, "List index out of bounds (5)");
    EXPECT_EQ(error.icon, QMessageBox::Critical);
}

TEST(Style, MissingStyleIsReportedAndTheProgramGoesOn) {
    FakeDialogs dialogs;
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    // The test program has already applied the regular style in main, so this is normally not
    // empty, and a failed load that cleared the sheet would be noticed below.
    const QString before = app.styleSheet();
    EXPECT_FALSE(ApplyStyle(app, dialogs, QStringLiteral(":/style/Missing.qss")));
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"The visual style \"Sapphire Kamri\" cannot be loaded "
                                                       "(:/style/Missing.qss): No such file or directory"});
    // A failed load must leave the style in use as it was.
    EXPECT_EQ(app.styleSheet(), before);
    dialogs.errors.clear();
    EXPECT_TRUE(ApplyStyle(app, dialogs));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(app.styleSheet().contains(QStringLiteral("Sapphire Kamri")));
}

TEST(QtFilter, TakesTheDialogFilterOfDescriptionsAndPatterns) {
    // The input alternates descriptions and patterns, separated by bars. A description that
    // already shows its pattern is kept as it is, while Sheets gets its patterns added in
    // brackets, with the semicolon turned into a space. Several filters are joined by two
    // semicolons, the form Qt file dialogs take.
    const std::pair<const char*, const char*> cases[] = {
        {"CSV file (*.csv)|*.csv", "CSV file (*.csv)"},
        {"Sheets|*.csv;*.txt", "Sheets (*.csv *.txt)"},
        {"A (*.a)|*.a|B|*.b", "A (*.a);;B (*.b)"},
    };
    for (const auto& [filter, qt] : cases) EXPECT_EQ(QtFilter(QString::fromUtf8(filter)).toStdString(), qt) << filter;
}

}  // namespace
