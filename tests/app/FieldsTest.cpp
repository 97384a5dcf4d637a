// Number fields that cannot be mistyped, fields remembered between starts, and "Defaults".
#include "WindowFixture.h"
#include "app/SettingsSaver.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>

using namespace rs;
using rs::test::Window;

namespace {

class Fields : public Window {
public:
    // Every column and number field of the window, and every text field.
    std::vector<QLineEdit*> Edits(bool numbers) const {
        std::vector<QLineEdit*> out;
        for (const PageSpec& page : Pages())
            for (const std::string& name : page.generators)
                if (const GeneratorSpec* g = FindGenerator(name))
                    for (const SettingSpec& s : g->settings)
                        if ((s.kind == SettingKind::Column || s.kind == SettingKind::Number) == numbers &&
                            s.kind != SettingKind::Check && s.kind != SettingKind::Radio)
                            out.push_back(Find<QLineEdit>(s.name));
        return out;
    }
    static std::string Paste(QLineEdit* edit, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        edit->clear();
        edit->paste();
        return edit->text().toStdString();
    }
    static std::string Typed(QLineEdit* edit, const QString& keys) {
        edit->clear();
        QTest::keyClicks(edit, keys);
        return edit->text().toStdString();
    }
    bool Checked(const std::string& name) const { return Find<QAbstractButton>(name)->isChecked(); }
};

TEST_F(Fields, NumberFieldsTakeOnlyDigitsAndALeadingMinus) {
    struct Case {
        const char* input;
        const char* typed;   // what the field shows after the keys are typed
        const char* pasted;  // after the text is pasted into the empty field
    };
    const Case cases[] = {
        {"1m", "1", ""}, {"12", "12", "12"}, {"-3", "-3", "-3"}, {"3-", "3", ""},
        {" 4", "4", ""}, {"1;2", "12", ""},  {"--1", "-1", ""},  {"\xC2\xB2", "", ""},
    };
    const std::vector<QLineEdit*> numbers = Edits(true);
    ASSERT_FALSE(numbers.empty());
    for (QLineEdit* edit : numbers) {
        SCOPED_TRACE(edit->objectName().toStdString());
        for (const Case& c : cases) {
            EXPECT_EQ(Typed(edit, QString::fromUtf8(c.input)), c.typed) << c.input;
            EXPECT_EQ(Paste(edit, QString::fromUtf8(c.input)), c.pasted) << c.input;
        }
        // Pasted into a number: refused whole, the field keeps its text.
        edit->setText(QStringLiteral("7"));
        QGuiApplication::clipboard()->setText(QStringLiteral("1m"));
        edit->paste();
        EXPECT_EQ(edit->text().toStdString(), "7");
    }
    // Text fields take any text, the column lists of the file name included.
    for (QLineEdit* edit : Edits(false)) {
        EXPECT_EQ(Typed(edit, QStringLiteral("1m;2")), "1m;2") << edit->objectName().toStdString();
        EXPECT_EQ(Paste(edit, QStringLiteral("a b")), "a b") << edit->objectName().toStdString();
    }
    // The empty text still reads as 0: the key line 0 is outside the file.
    rs::test::TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", "A;B\n1;2\n"));
    Type("edOutputPath", dir.u16());
    Find<QLineEdit>("edStartLine")->clear();
    Click("sbConvert");
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"List index out of bounds (-1)"});
}

TEST_F(Fields, EveryFieldSurvivesARestart) {
    auto* pages = Find<QTabWidget>("PageControl");
    Type("edInputFile", std::string("/data/sheet.csv"));
    Type("edOutputPath", std::string("/data/out"));
    Click("rgGame_1");  // loads its preset: 8, 12, ticked
    Type("edNumberOfMove", std::string("33"));
    Type("edName", std::string("kept <b>"));
    Click("sbuni");
    Click("ckOnlyAlias");
    Type("edStartLine", std::string("-2"));
    Type("edShared", std::string(""));
    pages->setCurrentWidget(Page("tsTerrains"));

    Restart();
    pages = Find<QTabWidget>("PageControl");
    EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "tsTerrains");
    EXPECT_EQ(Text("edInputFile"), "/data/sheet.csv");
    EXPECT_EQ(Text("edOutputPath"), "/data/out");
    EXPECT_TRUE(Checked("rgGame_1"));
    EXPECT_EQ(Text("edUniquesKeys"), "8");
    EXPECT_EQ(Text("edNumberOfMove"), "33") << "a remembered radio item loads no preset";
    EXPECT_TRUE(Checked("ckFlag"));
    EXPECT_EQ(Text("edName"), "kept <b>");
    EXPECT_EQ(Text("edOutputExt"), "uni");
    EXPECT_TRUE(Checked("ckOnlyAlias"));
    EXPECT_EQ(Text("edStartLine"), "-2");
    EXPECT_EQ(Text("edShared"), "");
    EXPECT_EQ(Text("edIndexName"), "1;2;3");

    // A stored value that its field does not take leaves the start value.
    main.reset();
    store->setValue(QStringLiteral("pages/tabConvertData/edAlias"), QStringLiteral("1m"));
    store->setValue(QStringLiteral("pages/tabConvertData/ckOnlyAlias"), QStringLiteral("yes"));
    store->setValue(QStringLiteral("pages/tsTerrains/rgGame"), QStringLiteral("9"));
    store->setValue(QStringLiteral("page"), QStringLiteral("nowhere"));
    store->sync();
    main = std::make_unique<TMain>(dialogs, *store);
    EXPECT_EQ(Text("edAlias"), "4");
    EXPECT_FALSE(Checked("ckOnlyAlias"));
    EXPECT_TRUE(Checked("rgGame_0"));
    EXPECT_EQ(Find<QTabWidget>("PageControl")->currentWidget()->objectName().toStdString(), "tabExtractCities");
    ExpectNoBoxes();
}

TEST_F(Fields, DefaultsPutsTheCurrentPageBack) {
    auto* pages = Find<QTabWidget>("PageControl");
    EXPECT_EQ(Find<QPushButton>("btDefaults")->text().toStdString(), "&Defaults");
    EXPECT_TRUE(Find("btDefaults")->isVisibleTo(main.get()));
    Click("rgGame_1");
    Type("edUniquesKeys", std::string("3"));
    Type("edName", std::string("x"));
    Click("sbuni");
    Click("ckOnlyAlias");
    pages->setCurrentWidget(Page("tsTerrains"));
    Click("btDefaults");
    // The start values of the page, not the first preset's.
    EXPECT_TRUE(Checked("rgGame_0"));
    EXPECT_EQ(Text("edUniquesKeys"), "15");
    EXPECT_EQ(Text("edNumberOfMove"), "14");
    EXPECT_EQ(Text("edName"), "a<b>");
    EXPECT_FALSE(Checked("ckFlag"));
    // Other pages keep theirs.
    EXPECT_EQ(Text("edOutputExt"), "uni");
    EXPECT_TRUE(Checked("ckOnlyAlias"));
    pages->setCurrentWidget(Page("tabConvertData"));
    Click("btDefaults");
    EXPECT_EQ(Text("edOutputExt"), "ini");
    EXPECT_FALSE(Checked("ckOnlyAlias"));
    // Two generators of a page share a field: the first one's start value.
    Type("edShared", std::string("1"));
    Type("edOwn", std::string("y"));
    pages->setCurrentWidget(Page("tbWeather"));
    Click("btDefaults");
    EXPECT_EQ(Text("edShared"), "11");
    EXPECT_EQ(Text("edOwn"), "x");
    ExpectNoBoxes();
}

// The window saves through a store of the same file and format as its own, on another thread:
// also in the program's own kind of store (the registry on Windows, here a folder of the test's).
TEST(SettingsSaver, WritesToTheStoreItWasMadeFrom) {
    const rs::test::TempDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdU16String(dir.u16()));
    const QString org = QStringLiteral("RowsmithTests"), app = QStringLiteral("SettingsSaver");
    for (const bool native : {true, false}) {
        SCOPED_TRACE(native ? "native" : "ini file");
        const auto open = [&] {
            return native ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, org, app)
                          : std::make_unique<QSettings>(QString::fromStdU16String(dir.File("own.ini")),
                                                        QSettings::IniFormat);
        };
        const std::unique_ptr<QSettings> store = open();
        {
            SettingsSaver saver(*store);
            saver.Save({{QStringLiteral("edInputFile"), QStringLiteral("first")}});
            saver.Save({{QStringLiteral("edInputFile"), QStringLiteral("C:\\Sheets\\R\u00E9gions.csv")},
                        {QStringLiteral("pages/tabConvertData/edAlias"), QStringLiteral("4")}});
        }  // written by now
        const std::unique_ptr<QSettings> again = open();
        EXPECT_EQ(again->value(QStringLiteral("edInputFile")).toString(),
                  QStringLiteral("C:\\Sheets\\R\u00E9gions.csv"));
        EXPECT_EQ(again->value(QStringLiteral("pages/tabConvertData/edAlias")).toString(), QStringLiteral("4"));
        again->clear();
    }
}

}  // namespace
