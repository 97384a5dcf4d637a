// The window without a mouse: Tab reaches every control in reading order, notes pass Tab on,
// accelerators unique on each page, Ctrl+Tab from anywhere, focus plain to see.
#include "WindowFixture.h"
#include "app/Mnemonics.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include <set>

using namespace rs;
using rs::test::Window;

namespace {

// Drives the window with key events and checks where focus, page and text end up. The helpers act
// on whichever widget has focus at that moment, so the tests first make the window active and then
// set focus before they press a key. Tab order is compared as lists of object names, accelerators
// partly by what their button does, and the look of focus by pictures of a widget without and with
// it. The base class supplies the window, its dialogs and the lookups by name.
class Keyboard : public Window {
public:
    // Inside this fixture the name means the tab widget and hides the free function Pages(), which
    // yields the page specs.
    QTabWidget* Pages() const { return Find<QTabWidget>("PageControl"); }
    // focusWidget() is null while no window of the program is active. So the active window is set
    // directly as well as requested, and the events are run so that focus has settled on return.
    void Activate() {
        main->show();
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    // Some widget must have focus when this is called. The events run afterwards let a caller read
    // Focus() or the current page at once.
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Focus(), key, mods);
        QApplication::processEvents();
    }
    // An accelerator clicks its button after a short animation. qWait may return without a last
    // look at the events when the machine is slow, so the click is fetched once more after it.
    static void Accelerator(Qt::Key key) {
        Press(key, Qt::AltModifier);
        QTest::qWait(300);
        QApplication::processEvents();
    }
    // The controls of a page that Tab should stop at, as made (reading order): a radio group by its ticked item.
    static std::vector<QWidget*> Stops(QWidget* page) {
        std::vector<QWidget*> stops;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // isVisibleTo(page) also holds for a page that is not the current tab, as it looks no
            // further up than the page. Nameless widgets are left out here, but one that did take
            // Tab would appear among the visited as an empty name and fail the comparison.
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(page) || w->objectName().isEmpty()) continue;
            // A group with no ticked item adds no stop at all.
            if (auto* r = qobject_cast<QRadioButton*>(w); r && !r->isChecked()) continue;
            stops.push_back(w);
        }
        return stops;
    }
};

TEST_F(Keyboard, TabReachesEveryControlOfEveryPageInReadingOrder) {
    Activate();
    for (int p = 0; p < Pages()->count(); ++p) {
        QWidget* page = Pages()->widget(p);
        SCOPED_TRACE(page->objectName().toStdString());
        Pages()->setCurrentIndex(p);
        Find("edInputFile")->setFocus();
        QApplication::processEvents();
        std::vector<QWidget*> visited{Focus()};
        // The bound ends the walk when the focus chain never returns to its start; the assertion
        // after the loop then fails instead of the test hanging.
        for (int i = 0; i < 300; ++i) {
            Press(Qt::Key_Tab);
            if (Focus() == visited.front()) break;
            visited.push_back(Focus());
        }
        ASSERT_EQ(Focus(), visited.front()) << "Tab comes round to the first field";
        std::vector<QWidget*> expected;
        // The expected round is the window's own controls, then the tab bar, then what Stops finds
        // on the page.
        for (const char* name : {"edInputFile", "sbInput", "edOutputPath", "sbSelectDir", "btDefaults"})
            expected.push_back(Find(name));
        expected.push_back(Pages()->tabBar());
        for (QWidget* w : Stops(page)) expected.push_back(w);
        std::vector<std::string> seen, wanted;
        for (QWidget* w : visited) seen.push_back(w->objectName().toStdString());
        for (QWidget* w : expected) wanted.push_back(w->objectName().toStdString());
        EXPECT_EQ(seen, wanted);
    }
    // The status line's button, once shown, comes last.
    rs::test::TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", "UID;Name;Type;Alias\n12;Paris;City;par\n"));
    Type("edOutputPath", dir.u16());
    Pages()->setCurrentWidget(Page("tabConvertData"));
    Click("sbConvert");
    // sbConvert has to be the last stop of its page, so that the next Tab leaves the page for the
    // status line.
    Find("sbConvert")->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Find("btOpenFolder")) << Focus()->objectName().toStdString();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Find("edInputFile")) << Focus()->objectName().toStdString();
}

TEST_F(Keyboard, NotesAndTheSpinnerTakeTheirKeysAndPassTabOn) {
    Activate();
    Pages()->setCurrentWidget(Page("tsTerrains"));
    auto* memo = Find<QPlainTextEdit>("MemoTerrain");
    memo->setFocus();
    const QString text = memo->toPlainText();
    Press(Qt::Key_Tab);
    EXPECT_NE(Focus(), memo);
    EXPECT_EQ(memo->toPlainText(), text) << "no tab typed into the note";
    // Qt delivers Shift+Tab as Key_Backtab with Shift still among the modifiers.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), memo);

    Pages()->setCurrentWidget(Page("tabConvertData"));
    Find("udStartRead")->setFocus();
    ASSERT_EQ(Focus(), Find("udStartRead"));
    // The steps build on each other: each key acts on the value the one before it left, and the
    // result is read from edStartLine while the spinner keeps the focus.
    const std::pair<Qt::Key, const char*> steps[] = {{Qt::Key_Up, "2"}, {Qt::Key_Up, "3"}, {Qt::Key_Down, "2"}};
    for (const auto& [key, shown] : steps) {
        Press(key);
        EXPECT_EQ(Text("edStartLine"), shown);
    }
}

TEST_F(Keyboard, EveryRunButtonAndCheckBoxHasAnAcceleratorOfItsOwn) {
    Activate();
    for (int p = 0; p < Pages()->count(); ++p) {
        QWidget* page = Pages()->widget(p);
        SCOPED_TRACE(page->objectName().toStdString());
        // btDefaults can be reached from every page, so its key is taken before the page's own
        // buttons are looked at.
        std::set<std::string> keys{
            QKeySequence::mnemonic(Find<QPushButton>("btDefaults")->text()).toString().toStdString()};
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            // An unset "help" property reads as false, so a push button counts as a run button
            // unless it is marked. Radio and tool buttons are neither and are skipped.
            const bool run = qobject_cast<QPushButton*>(b) && !b->property("help").toBool();
            if (!run && !qobject_cast<QCheckBox*>(b)) continue;
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            EXPECT_FALSE(key.isEmpty()) << b->objectName().toStdString();
            EXPECT_TRUE(keys.insert(key.toString().toStdString()).second)
                << b->objectName().toStdString() << " " << key.toString().toStdString();
        }
    }
    // They work: Alt+M ticks "Make only the alias file", Alt+C runs "Convert".
    Pages()->setCurrentWidget(Page("tabConvertData"));
    EXPECT_EQ(Find<QCheckBox>("ckOnlyAlias")->text().toStdString(), "&Make only the alias file");
    EXPECT_EQ(Find<QPushButton>("sbConvert")->text().toStdString(), "&Convert");
    Find("edAlias")->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Focus(), Find("edAlias"));
    // The key is sent while edAlias has focus, which shows that the accelerator works from inside
    // a text field.
    Accelerator(Qt::Key_M);
    EXPECT_TRUE(Find<QCheckBox>("ckOnlyAlias")->isChecked());
    Accelerator(Qt::Key_C);
    WaitForRun();
    // No input file was typed, so the name in the message is empty and two spaces meet.
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"The file  was not found"});
    // Alt+D: "Defaults".
    Accelerator(Qt::Key_D);
    EXPECT_FALSE(Find<QCheckBox>("ckOnlyAlias")->isChecked());
}

TEST_F(Keyboard, CtrlTabChangesThePageFromAnywhere) {
    Activate();
    const int n = Pages()->count();
    const char* from[] = {"edInputFile", "sbInput", "btDefaults", "edUniquesKeys", "ckFlag", "MemoTerrain", "rgGame_0"};
    for (const char* name : from) {
        SCOPED_TRACE(name);
        Pages()->setCurrentWidget(Page("tsTerrains"));
        const int at = Pages()->currentIndex();
        Find(name)->setFocus();
        ASSERT_EQ(Focus(), Find(name));
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(Pages()->currentIndex(), (at + 1) % n);
        // The first key press left this page, and a control on a hidden page cannot take focus.
        Pages()->setCurrentWidget(Page("tsTerrains"));
        Find(name)->setFocus();
        Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        // Adding n first keeps the sum from going negative on the first page: with n = 5 and at =
        // 0, (0 + 5 - 1) % 5 is 4, the last page.
        EXPECT_EQ(Pages()->currentIndex(), (at + n - 1) % n);
    }
    // Round the ends.
    Pages()->setCurrentIndex(n - 1);
    Find("edInputFile")->setFocus();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Pages()->currentIndex(), 0);
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pages()->currentIndex(), n - 1);
    // The Tab keys must change the page without leaving a character in the field.
    EXPECT_EQ(Text("edInputFile"), "");
}

TEST_F(Keyboard, FocusIsPlainToSee) {
    Activate();
    Pages()->setCurrentWidget(Page("tsTerrains"));
    const char* controls[] = {"edUniquesKeys", "ckFlag",  "rgGame_0",  "btMakeTerrains",
                              "MemoTerrain",   "sbInput", "btDefaults"};
    for (const char* name : controls) {
        SCOPED_TRACE(name);
        QWidget* w = Find(name);
        Find("edInputFile")->setFocus();
        if (std::string(name) == "edInputFile") Find("edOutputPath")->setFocus();
        QApplication::processEvents();
        // Taken while another field has focus; the widget's state is otherwise the same in both
        // pictures, so a difference comes from the focus.
        const QImage without = w->grab().toImage();
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(Focus(), w);
        EXPECT_NE(w->grab().toImage(), without) << "focus changes how it looks";
    }
    // The tab bar and the spinner too.
    Pages()->setCurrentWidget(Page("tabConvertData"));
    // The cast gives both entries the type QWidget*; without it the braced list has no single type
    // to deduce.
    for (QWidget* w : {static_cast<QWidget*>(Pages()->tabBar()), Find("udStartRead")}) {
        Find("edInputFile")->setFocus();
        QApplication::processEvents();
        const QImage without = w->grab().toImage();
        w->setFocus();
        QApplication::processEvents();
        EXPECT_NE(w->grab().toImage(), without) << w->objectName().toStdString();
    }
}

}  // namespace
