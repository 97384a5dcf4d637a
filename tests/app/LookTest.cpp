// The window with every generator that has registered itself: each one's controls on
// its page with their defaults, every page readable without scrolling, and pictures.
#include "WindowSupport.h"
#include "app/URowsmith.h"
#include "app/Mnemonics.h"
#include "app/QtText.h"
#include "app/UpDown.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>
#include <set>

using namespace rs;
using rs::test::FakeDialogs;

namespace {


// Opens the window on a settings file of the test's own and holds it against the registered specs:
// each generator's controls must be on its page with the captions, labels and start values the
// spec gives. The checks go from a page's spec through FindGenerator to its settings, and On finds
// each control by the name written there. Other tests look at the pages as laid out, for
// accelerators, room, overlap and font, and save pictures to the folder that ShotsDir names.
class Look : public ::testing::Test {
protected:
    // The order of these members matters: the store's file lies in storeDir, the window is made
    // from dialogs and store, and pages points into the window. Destruction runs the other way, so
    // the window goes before what it was given.
    FakeDialogs dialogs;
    rs::test::TempDir storeDir;
    QSettings store{QString::fromStdU16String(storeDir.File("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<TMain> main = std::make_unique<TMain>(dialogs, store);
    QTabWidget* pages = main->findChild<QTabWidget*>(QStringLiteral("PageControl"));

    // Demands exactly one match, so a control made twice for two generators that share it fails
    // just as a missing one does. The failure is only recorded; with no match the result is null,
    // which callers test before they go on.
    template <class T = QWidget>
    T* On(QWidget* page, const std::string& name) const {
        const QList<T*> found = page->findChildren<T*>(ToQString(name));
        EXPECT_EQ(found.size(), 1) << name << " on " << page->objectName().toStdString();
        return found.isEmpty() ? nullptr : found.front();
    }
};

// Captions of buttons and boxes show an "&" as written.
QString Shown(std::u16string_view s) { return ToQString(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }
// Run buttons and check boxes carry an accelerator.
QString Read(const QString& text) { return WithoutMnemonic(text); }

// Two generators of a page may share a control: the first to name it gives its label and default.
const SettingSpec& Owner(const PageSpec& page, const SettingSpec& s) {
    // Goes through the generators in the page's order. If two of them have edShared, starting at
    // 11 and at 12, both calls return the first one's spec and 11 is expected.
    for (const std::string& name : page.generators)
        if (const GeneratorSpec* g = FindGenerator(name))
            if (const SettingSpec* first = FindSetting(*g, s.name)) return *first;
    return s;
}

TEST_F(Look, EveryRegisteredGeneratorIsOnItsPage) {
    for (int p = 0; p < pages->count(); ++p) {
        QWidget* page = pages->widget(p);
        // Tab p and entry p of the page list must be the same page, so the tabs have to be in the
        // order of the list.
        const PageSpec& spec = Pages()[static_cast<size_t>(p)];
        for (const std::string& name : spec.generators) {
            const GeneratorSpec* g = FindGenerator(name);
            // A page may name a generator that has not registered itself; there is no spec to
            // compare, so it is passed over.
            if (!g) continue;
            SCOPED_TRACE(name);
            if (auto* b = On<QPushButton>(page, g->button)) {
                EXPECT_EQ(Read(b->text()), ToQString(g->caption));
            }
            // The result is not needed, since On itself records a missing or doubled button.
            if (!g->helpButton.empty()) On<QPushButton>(page, g->helpButton);
            for (const SettingSpec& own : g->settings) {
                // Kind, label and default are taken from the first generator that has the setting,
                // as a shared control exists only once.
                const SettingSpec& s = Owner(spec, own);
                SCOPED_TRACE(s.name);
                if (s.kind == SettingKind::Check) {
                    if (auto* c = On<QCheckBox>(page, s.name)) {
                        EXPECT_EQ(Read(c->text()), ToQString(s.label));
                        // A tick is stored as the text "1"; with any other value the box is
                        // expected to be clear.
                        EXPECT_EQ(c->isChecked(), s.value == u"1");
                    }
                } else if (s.kind == SettingKind::Radio) {
                    if (auto* box = On<QGroupBox>(page, s.name)) {
                        EXPECT_EQ(box->title(), Shown(s.label));
                    }
                    for (size_t i = 0; i < s.items.size(); ++i)
                        if (auto* r = On<QRadioButton>(page, s.name + "_" + std::to_string(i))) {
                            EXPECT_EQ(r->text(), Shown(s.items[i]));
                            // A radio setting holds the index of its ticked item as decimal text,
                            // and the items are named after it: with the value "1", rgGame_1 must
                            // be ticked and the others not.
                            EXPECT_EQ(r->isChecked(), ToQString(s.value) == QString::number(i));
                        }
                } else if (auto* e = On<QLineEdit>(page, s.name)) {
                    EXPECT_EQ(e->text(), ToQString(s.value));
                    bool labelled = false;
                    // A label counts only when the field is its buddy; the right words beside the
                    // field without that tie do not pass.
                    for (QLabel* l : page->findChildren<QLabel*>())
                        labelled |= l->buddy() == e && l->text() == ToQString(s.label);
                    EXPECT_TRUE(labelled);
                }
                if (!s.hint.empty()) {
                    if (auto* w = On(page, s.name)) {
                        EXPECT_FALSE(w->toolTip().isEmpty());
                    }
                }
                if (!s.spinner.empty()) On<UpDown>(page, s.spinner);
                for (const QuickButton& q : s.quick) On<QToolButton>(page, q.control);
            }
            for (const PageText& t : g->texts) {
                if (t.kind == PageText::Kind::Label) {
                    if (auto* l = On<QLabel>(page, t.control)) {
                        EXPECT_EQ(l->text(), ToQString(t.text));
                    }
                } else if (auto* m = On<QPlainTextEdit>(page, t.control)) {
                    EXPECT_EQ(m->toPlainText(), ToQString(t.text));
                }
            }
        }
    }
}

// On each page every run button and check box has an accelerator that no other control of the page has.
TEST_F(Look, AcceleratorsAreUniqueOnEveryPage) {
    const QKeySequence defaults = QKeySequence::mnemonic(
        main->findChild<QPushButton*>(QStringLiteral("btDefaults"))->text());
    EXPECT_FALSE(defaults.isEmpty());
    for (int p = 0; p < pages->count(); ++p) {
        QWidget* page = pages->widget(p);
        // The set starts afresh for each page, so two pages may use the same key, but none may
        // reuse that of btDefaults.
        std::set<QString> keys{defaults.toString()};
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            const bool run = qobject_cast<QPushButton*>(b) && !b->property("help").toBool();
            if (!run && !qobject_cast<QCheckBox*>(b)) continue;
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            EXPECT_FALSE(key.isEmpty()) << b->objectName().toStdString();
            EXPECT_TRUE(keys.insert(key.toString()).second) << b->objectName().toStdString();
        }
    }
}

// Each page shows all its controls at once, none over another; its picture goes to the build folder.
TEST_F(Look, EveryPageFitsItsRoom) {
    main->show();
    QApplication::processEvents();
    const std::string dir = rs::test::ShotsDir();
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        // Sizes and positions are settled once the page is shown and its events have run; the
        // measurements below depend on that.
        QApplication::processEvents();
        QWidget* page = pages->widget(p);
        const std::string name = page->objectName().toStdString();
        auto* scroll = page->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        // A minimum above the viewport's size cannot be shown without scrolling: 500 wide in a
        // viewport of 480 fails, 480 passes.
        EXPECT_LE(content->minimumWidth(), scroll->viewport()->width()) << name;
        EXPECT_LE(content->minimumHeight(), scroll->viewport()->height()) << name;
        std::vector<QWidget*> controls;
        // geometry() is relative to the parent, so only siblings can be compared; the items in a
        // group box are placed in the box's own coordinates.
        for (QWidget* w : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName() != QLatin1String("SectionSeparator")) controls.push_back(w);
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(content->rect().contains(controls[i]->geometry())) << controls[i]->objectName().toStdString();
            // Starting at i + 1 compares each pair once and no control with itself. Rectangles
            // that merely touch do not intersect.
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " over " << controls[j]->objectName().toStdString();
        }
        // The window's 8-point font reaches every control of the page.
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QGroupBox*>(w)) {
                // pointSize() is -1 for a font set in pixels, so such a font fails here too.
                EXPECT_EQ(w->font().pointSize(), 8) << w->objectName().toStdString();
            }
        }
        // The page number is padded to two digits so that the files sort in tab order: for p = 2
        // on tsTerrains the name is 03-tsTerrains.png.
        const QString file = ToQString(dir) +
                             QStringLiteral("/%1-%2.png").arg(p + 1, 2, 10, QLatin1Char('0')).arg(ToQString(name));
        EXPECT_TRUE(main->grab().save(file)) << file.toStdString();
    }
    pages->setCurrentIndex(TMain::kStartPage);
}

// Pictures of what the keyboard and a run show: focus on each kind of control, and the status
// line after a run, for a person to look at.
TEST_F(Look, PicturesOfFocusAndTheStatusLine) {
    main->show();
    main->activateWindow();
    // Focus is drawn only in the active window, and the window system may delay or refuse the
    // request above, so it is also set directly.
    QApplication::setActiveWindow(main.get());
    QApplication::processEvents();
    const QString dir = ToQString(rs::test::ShotsDir());
    const std::pair<const char*, const char*> focused[] = {
        {"tabConvertData", "sbmdl"},     {"tabConvertData", "udStartRead"},
        {"tabExtractCities", "cbExplo"}, {"tsAreas", "rgAreaType_0"},
        {"TabSheet2", "Memo2"},          {"TabSheet2", "btColAreas"},
    };
    for (const auto& [page, control] : focused) {
        // The page has to come to the front first, because setFocus on a control of a hidden page
        // does not give it the focus.
        pages->setCurrentWidget(main->findChild<QWidget*>(QString::fromUtf8(page)));
        QWidget* w = main->findChild<QWidget*>(QString::fromUtf8(control));
        ASSERT_NE(w, nullptr) << control;
        w->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(
            main->grab().save(dir + QStringLiteral("/focus-") + QString::fromUtf8(control) + QStringLiteral(".png")));
    }
    pages->tabBar()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/focus-tabbar.png")));

    // The run writes here, not beside the example sheet it reads from the source tree.
    rs::test::TempDir out;
    main->findChild<QLineEdit*>(QStringLiteral("edInputFile"))
        ->setText(QStringLiteral(ROWSMITH_SOURCE_DIR "/examples/levies/Levies_Europe.csv"));
    main->findChild<QLineEdit*>(QStringLiteral("edOutputPath"))->setText(QString::fromStdU16String(out.u16()));
    pages->setCurrentWidget(main->findChild<QWidget*>(QStringLiteral("tsRaiseDismiss")));
    // The run can outlast the click, so the loop below keeps the events going, up to 5 ms at a
    // time, until Running() is false. Only then is the status text read.
    main->findChild<QPushButton*>(QStringLiteral("btMakeRaise"))->click();
    while (main->Running()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Only the beginning is compared, because what follows depends on the temporary folder.
    EXPECT_TRUE(main->StatusText().startsWith(QStringLiteral("Wrote Levies.inc to ")))
        << main->StatusText().toStdString();
    EXPECT_TRUE(main->grab().save(dir + QStringLiteral("/status-wrote.png")));
}

}  // namespace
