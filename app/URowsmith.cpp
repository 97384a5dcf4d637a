/*
 * Builds a fixed-size window from tables of specs and runs its generators. The constructor makes
 * the common fields, a tab for each PageSpec and the status strip, then puts stored values into
 * the fields. pages_ maps a page's control name to its widgets, keyed by setting name; saving,
 * restoring, defaults and requests work on that map through SetField and FieldText. A run button
 * leads through RunHandler to GeneratorClick, which saves the fields, turns them into a RunRequest
 * and makes a RunWorker. A timer shows its progress until EndRun reports the result and enables
 * the buttons again.
 */
#include "app/URowsmith.h"

#include "app/Dialogs.h"
#include "app/Mnemonics.h"
#include "app/PageLayout.h"
#include "app/QtText.h"
#include "app/LocalPath.h"
#include "app/RunWorker.h"
#include "app/UpDown.h"
#include "text/Failure.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <new>
#include <set>
#include <tuple>

namespace rs {

namespace {

const QString kCaption = QStringLiteral("CSV file to TORVEX data files 0.85");
const QString kInputFilter = QStringLiteral("CSV file (*.csv)|*.csv");
const QString kFolderCaption = QStringLiteral("Choose an output folder");

// Widths in pixels. LineEditor chooses among the first three by the kind of setting and by whether
// quick buttons share its row.
constexpr int kNumberFieldWidth = 48;
constexpr int kTextFieldWidth = 130;
constexpr int kShortTextFieldWidth = 56;  // a field with a row of buttons beside it
constexpr int kWrapWidth = 340;           // longer labels wrap
constexpr int kNoteMaxWidth = 420;
constexpr int kNoteMinWidth = 160;
constexpr int kButtonMinWidth = 96;


// Captions of buttons, boxes and tabs: an "&" is text, not a keyboard mnemonic.
QString Caption(std::u16string_view s) { return ToQString(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Where the pages place some of their texts, beyond the rule that a generator's first label heads
// its part of the page and the others follow its settings; and which are bold.
enum class TextPlace { Flow, Heading, AfterSettings, AboveButton, Beside };
struct TextLook {
    const char* control;
    bool bold;
    TextPlace place;
    const char* beside;  // TextPlace::Beside: the field whose row it joins
};
// A text that is not listed gets the Flow look from LookOf. The last column matters for Beside
// alone: lbHintMetaAreas joins the right side of the row that holds edAreaElt.
constexpr TextLook kTextLooks[] = {
    {"lbBasicFormat", true, TextPlace::AboveButton, nullptr},
    {"lbAdvFormat", true, TextPlace::Heading, nullptr},
    {"lbHintMetaAreas", false, TextPlace::Beside, "edAreaElt"},
    {"lbHintAliasOffSet", false, TextPlace::AfterSettings, nullptr},
};
// Generators whose part of the page sits in its top right corner.
constexpr const char* kCornerGenerators[] = {"colonial-areas"};

// Compares the contents of the names and takes the first match. The fallback has a null beside,
// which BuildSection tests before it looks for a field.
TextLook LookOf(const std::string& control) {
    for (const TextLook& l : kTextLooks)
        if (control == l.control) return l;
    return {nullptr, false, TextPlace::Flow, nullptr};
}

// Letters that the window's own actions hold on every page ("&Defaults").
const QString kWindowMnemonics = QStringLiteral("deu");  // Defaults, Add to recipe, Build recipe

// The validator matches the whole input, so "-12", a lone "-" and an empty field pass, while "1.5"
// is refused. The pattern is built once, on first use, and shared by the fields.
const QRegularExpression& NumberPattern() {
    static const QRegularExpression pattern(QStringLiteral("-?[0-9]*"));
    return pattern;
}

// Qt shows a tooltip as rich text when it looks like markup. Such a text is escaped and wrapped in
// a paragraph, so that its tags appear as typed; other texts pass unchanged.
QString PlainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>") : text;
}

// The size the page layout gives a widget whose size hint does not tell it.
void SetPreferredSize(QWidget* w, QSize size) { w->setProperty("preferredSize", size); }

QLabel* PlainLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // A label guesses its format by default; with this, file names and captions that look like
    // markup are shown character by character.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Texts of a page: long labels wrap; a note is as wide as its longest line allows and as high as its text.
void SizeText(QWidget* w) {
    // Applies the style sheet to the widget now, so that the sizes measured below are those of its
    // final look.
    w->ensurePolished();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->sizeHint().width() > kWrapWidth) {
            // Word wrap must be on before heightForWidth is asked, or the height would be that of
            // unwrapped text.
            l->setWordWrap(true);
            SetPreferredSize(l, {kWrapWidth, l->heightForWidth(kWrapWidth)});
        }
    } else if (auto* note = qobject_cast<QPlainTextEdit*>(w)) {
        const QFontMetrics fm(note->font());
        const QString text = note->toPlainText();
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        // Frame, document margins and a little slack, so that written lines do not wrap again.
        const int frame = 2 * note->frameWidth() + 2 * static_cast<int>(note->document()->documentMargin()) + 8;
        // Room for a scroll bar too, should the page give the box less height than its text.
        const int bar = note->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, note);
        // A sum of 500 is cut to 420 and the longest line wraps; a sum of 90 is raised to 160. The
        // height is measured afterwards because it depends on this width.
        const int width = std::clamp(widest + frame + bar, kNoteMinWidth, kNoteMaxWidth);
        // A line to spare: the box scrolls by whole lines and shows its scroll bar before the last one is cut.
        const int height = fm.boundingRect(QRect(0, 0, width - frame, 100000), Qt::TextWordWrap, text).height() +
                           frame + fm.lineSpacing();
        SetPreferredSize(note, {width, height});
    }
}

}  // namespace

// For a program at C:/Tools/app.exe on Windows this gives C:\, and on a system without drives it
// gives the single root. The fallback serves when the program's path has no root, for instance
// when it is empty.
QString ProgramDriveRoot() {
    const std::filesystem::path exe(QCoreApplication::applicationFilePath().toStdU16String());
    const std::filesystem::path root = exe.root_path();
    return root.empty() ? QDir::toNativeSeparators(QDir::rootPath())
                        : QDir::toNativeSeparators(QString::fromStdU16String(root.u16string()));
}

// The order of the steps counts. The pages need the tab widget from BuildCommonPart, the event
// filters need the finished children, and RestoreSettings needs the fields, since it writes into
// them and may replace the start page.
TMain::TMain(Dialogs& dialogs, QSettings& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      store_(store),
      saver_(std::make_unique<SettingsSaver>(store)) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(kCaption);
    // Set before the parts are built, because the builders copy font() into their controls.
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    setFixedSize(kClientWidth, kWindowHeight);
    BuildCommonPart();
    BuildPages();
    BuildStatusLine();
    // Ctrl+Tab and Ctrl+Shift+Tab change the page from anywhere in the window.
    const std::pair<QList<QKeySequence>, int> pageKeys[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}, -1},
    };
    for (const auto& [keys, step] : pageKeys)
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            // The slot takes a copy of step, since the binding refers into pageKeys, which is gone
            // once the constructor returns.
            connect(shortcut, &QShortcut::activated, this, [this, step = step] {
                const int n = PageControl->count();
                // Adding n keeps the sum from going negative. With 5 pages, a step back from the
                // first gives (0 - 1 + 5) % 5 = 4, the last page, and a step on from there gives
                // (4 + 1 + 5) % 5 = 0.
                PageControl->setCurrentIndex((PageControl->currentIndex() + step + n) % n);
            });
        }
    setAcceptDrops(true);
    // Fields take text drops themselves; a dropped sheet is the window's.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->acceptDrops()) w->installEventFilter(this);
    FormCreate();
    RestoreSettings();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMain::~TMain() {
    // The run goes first, because it was handed the sheet that FormDestroy frees. The busy cursor
    // that GeneratorClick set is taken back here instead of in EndRun.
    if (run_) {
        delete run_;  // stops the run and waits for it
        run_ = nullptr;
        QApplication::restoreOverrideCursor();
    }
    // The fields can still be read: Qt deletes child widgets after this body has run. It must also
    // come before saver_ is reset, since the values go through it.
    SaveSettings();
    saver_.reset();  // once they are written
    FormDestroy();
}

void TMain::FormCreate() {
    // One sheet lives as long as the window, and GeneratorClick hands the same one to each run.
    slCSVFile = std::make_unique<Sheet>();
    ODInput.filter = kInputFilter;
}

void TMain::FormDestroy() { slCSVFile.reset(); }

// Runs a user's action at the border to the event loop. Catching gives back a text when the body
// failed, and that text goes to the error box; without one, nothing is shown. Slots that do real
// work should be connected through here.
void TMain::RunHandler(const std::function<void()>& body) {
    if (const std::optional<QString> failure = Catching(body))
        // Nothing may cross the event loop, not even a failing report.
        Catching([&] { dialogs_.Error(this, *failure); });
}

void TMain::BuildCommonPart() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("Banner"));
    banner->setGeometry(0, 0, kClientWidth, 60);
    auto* title = PlainLabel(QStringLiteral("Rowsmith"), QStringLiteral("BannerTitle"), banner);
    title->setGeometry(22, 6, 400, 30);
    auto* subtitle = PlainLabel(QStringLiteral("CSV file to TORVEX data files"), QStringLiteral("BannerSubtitle"),
                                banner);
    subtitle->setFont(font());  // styled labels do not inherit it (see BuildPage)
    subtitle->setGeometry(24, 36, 400, 16);

    constexpr int labelX = 24, editX = 130, editW = 624, buttonX = editX + editW + 4, rowH = 22;
    // Makes the label, field and "..." button of one row, in the order that Tab follows. The label
    // is 130 - 24 - 6 = 100 wide, which leaves a gap of 6 before the field.
    auto row = [&](const QString& labelName, const QString& caption, const QString& editName, const QString& buttonName,
                   int y) {
        auto* label = PlainLabel(caption, labelName, this);
        label->setGeometry(labelX, y, editX - labelX - 6, rowH);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(editName);
        edit->setGeometry(editX, y, editW, rowH);
        label->setBuddy(edit);
        auto* button = new QToolButton(this);
        button->setObjectName(buttonName);
        button->setText(QStringLiteral("..."));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(buttonX, y, 28, rowH);
        return std::pair{edit, button};
    };
    QToolButton* sbInput = nullptr;
    QToolButton* sbSelectDir = nullptr;
    std::tie(edInputFile, sbInput) = row(QStringLiteral("nbInputFile"), QStringLiteral("Input CSV file"),
                                         QStringLiteral("edInputFile"), QStringLiteral("sbInput"), 92);
    std::tie(edOutputPath, sbSelectDir) = row(QStringLiteral("lbOutputPath"), QStringLiteral("Output Path"),
                                              QStringLiteral("edOutputPath"), QStringLiteral("sbSelectDir"), 128);
    connect(sbInput, &QToolButton::clicked, this, [this] { RunHandler([this] { sbInputClick(); }); });
    connect(sbSelectDir, &QToolButton::clicked, this, [this] { RunHandler([this] { sbSelectDirClick(); }); });
    // The first action button is put after this one in the Tab order, so lastAction_ must be set
    // before AddAction is called.
    lastAction_ = sbSelectDir;

    auto* hint = PlainLabel(QStringLiteral("All numbering start at 1, there is no column or line 0"),
                            QStringLiteral("lbHintNumbering"), this);
    QFont bold = hint->font();
    bold.setBold(true);
    hint->setFont(bold);
    hint->setGeometry(labelX, 172, 360, 18);

    // Actions of the window, right-aligned on the hint's row.
    actions_ = new QWidget(this);
    actions_->setObjectName(QStringLiteral("Actions"));
    // Starts at 24 + 370 = 394 and is 758 + 28 - 24 - 370 = 392 wide, so it ends at 786, flush
    // with the right edge of the "..." buttons.
    actions_->setGeometry(labelX + 370, 167, buttonX + 28 - labelX - 370, 28);
    auto* actionRow = new QHBoxLayout(actions_);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    // The stretch stands before the buttons and takes the spare width, so buttons added later also
    // gather at the right.
    actionRow->addStretch(1);
    AddAction(QStringLiteral("btDefaults"), QStringLiteral("&Defaults"), [this] {
        DefaultsClick();
    })->setToolTip(QStringLiteral("Puts the fields of this page back to their start values"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The lower edge lies at kClientHeight, which is where BuildStatusLine starts the status
    // strip.
    PageControl->setGeometry(0, kClientHeight - kPageControlHeight, kClientWidth, kPageControlHeight);
    PageControl->setUsesScrollButtons(true);

    // The Tab order is the order in which the controls are made: reading order.
}

// Appends a button to the window's action row and returns it for further setup, such as a tooltip.
// The row's widget owns the button. The handler is moved into the connection and runs inside
// RunHandler, so a failure in it ends in the error box.
QPushButton* TMain::AddAction(const QString& name, const QString& caption, std::function<void()> handler) {
    auto* button = new QPushButton(caption, actions_);
    button->setObjectName(name);
    button->setFont(font());
    actions_->layout()->addWidget(button);
    // Its place in the Tab order: after the row's last control, also when added later.
    setTabOrder(lastAction_, button);
    lastAction_ = button;
    connect(button, &QPushButton::clicked, this, [this, handler = std::move(handler)] { RunHandler(handler); });
    return button;
}

void TMain::BuildPages() {
    // Pointers and references to these specs and their settings stay behind in page.specs and in
    // the slots of the buttons, so the specs must keep their place in memory for as long as the
    // window lives.
    for (const PageSpec& spec : Pages()) BuildPage(spec);
    PageControl->setCurrentIndex(kStartPage);
}

// What the builders of one page share while they make its controls.
struct TMain::PageBuild {
    const PageSpec& spec;
    Page& page;
    QScrollArea* scroll;
    QWidget* content;
    std::vector<QWidget*> texts;  // sized once the page has its fonts
    std::set<std::string> madeTexts;
    struct Keyed {
        QAbstractButton* button;
        // The caption without doubled "&" signs; PlacePage passes it to Mnemonics, whose answer
        // replaces the text the button was made with.
        QString caption;
        bool run;
    };
    std::vector<Keyed> keyed;  // run buttons and check boxes: they get the page's accelerators
    // Gathered while the controls are made and handed to the layout in one go, when the whole page
    // is known.
    std::vector<Section> sections;
};

// Makes the tab, a scroll area in it and a content widget in that, then lets each linked generator
// add a section. Nothing has its final place until PlacePage has run, so controls must be added
// before that call.
void TMain::BuildPage(const PageSpec& spec) {
    Page& page = pages_[spec.control];
    auto* sheet = new QWidget(PageControl);
    sheet->setObjectName(ToQString(spec.control));
    sheet->setFont(font());
    PageControl->addTab(sheet, Caption(spec.caption));
    page.sheet = sheet;
    // Pushed together with addTab, so a tab's index is also the index of its name here.
    // RestoreSettings, DefaultsClick and PageGenerators rely on this; a tab added, removed or
    // moved elsewhere would break it.
    pageOrder_.push_back(spec.control);

    // A page that outgrows its room scrolls rather than hiding controls.
    auto* box = new QVBoxLayout(sheet);
    box->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the viewport but does not shrink below the minimum size that
    // PlacePage sets, and that is what brings up the scroll bars.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the controls, not to their frame
    box->addWidget(scroll);
    auto* content = new QWidget;
    content->setObjectName(ToQString(spec.control) + QStringLiteral("Content"));
    scroll->setWidget(content);

    PageBuild b{spec, page, scroll, content, {}, {}, {}, {}};
    for (const std::string& name : spec.generators)
        if (const GeneratorSpec* g = FindGenerator(name))  // absent where a program links only some generators
            BuildSection(b, *g);
    PlacePage(b);
}

// Collects the blocks of one generator from top to bottom: heading, fields, remaining texts, texts
// held back for the button, and the button row. Settings and texts that an earlier generator of
// the page already made are left out.
void TMain::BuildSection(PageBuild& b, const GeneratorSpec& g) {
    Section section;
    for (const char* corner : kCornerGenerators) section.corner |= g.name == corner;
    // A generator's first label heads its part of the page, unless it is placed elsewhere.
    const PageText* heading = nullptr;
    // A text marked as Heading wins wherever it stands in the list.
    for (const PageText& t : g.texts)
        if (LookOf(t.control).place == TextPlace::Heading) heading = &t;
    // Just the first label is considered. If it has a place of its own, as lbHintAliasOffSet does,
    // the loop stops and the section goes without a heading instead of promoting the second label.
    if (!heading)
        for (const PageText& t : g.texts)
            if (t.kind == PageText::Kind::Label) {
                if (LookOf(t.control).place == TextPlace::Flow) heading = &t;
                break;
            }
    if (heading) AddText(b, section, *heading);

    std::map<std::string, size_t> fieldBlocks;  // setting -> its block in the section
    for (const SettingSpec& s : g.settings) {
        if (b.page.fields.count(s.name)) continue;  // shared with an earlier generator of the page
        // Taken before the push, so it is the index of the block added next. An index stays right
        // while the vector grows, where a pointer to the block would not.
        fieldBlocks[s.name] = section.blocks.size();
        section.blocks.push_back(FieldBlock(b, s));
    }

    std::vector<const PageText*> aboveButton;
    for (const PageText& t : g.texts) {
        if (&t == heading) continue;
        // Flow and AfterSettings need no case of their own, since the fields are already in the
        // section. A Beside text whose field is not in this section, perhaps because an earlier
        // generator made it, also ends in the last branch and gets a row to itself.
        const TextLook look = LookOf(t.control);
        if (look.place == TextPlace::AboveButton) {
            aboveButton.push_back(&t);
        } else if (const auto at = look.beside ? fieldBlocks.find(look.beside) : fieldBlocks.end();
                   look.place == TextPlace::Beside && at != fieldBlocks.end()) {
            if (QWidget* w = MakeText(b, t)) {
                Block& row = section.blocks[at->second];
                // A row with quick buttons has a gap of 1 from LineEditor, which is raised to 8
                // here to set the text apart; a gap already larger stays.
                row.rowGap = std::max(row.rowGap, 8);
                row.right.push_back(w);
            }
        } else {
            AddText(b, section, t);
        }
    }
    for (const PageText* t : aboveButton) AddText(b, section, *t);

    section.blocks.push_back(ButtonBlock(b, g));
    b.sections.push_back(std::move(section));
}

// Makes the widget for a text once per page and gives null when its name was used before, so
// callers must test the result. The size is left to PlacePage, which needs the final font first.
QWidget* TMain::MakeText(PageBuild& b, const PageText& t) {
    if (!b.madeTexts.insert(t.control).second) return nullptr;  // shared with an earlier generator of the page
    QWidget* w = nullptr;
    if (t.kind == PageText::Kind::Label) {
        w = PlainLabel(ToQString(t.text), ToQString(t.control), b.content);
    } else {
        auto* note = new QPlainTextEdit(b.content);
        note->setObjectName(ToQString(t.control));
        note->setPlainText(ToQString(t.text));
        note->setTabChangesFocus(true);  // Tab moves on; the notes are read by nothing
        w = note;
    }
    // PlacePage reads this property when it chooses between the window's font and its bold form.
    w->setProperty("bold", LookOf(t.control).bold);
    b.texts.push_back(w);
    return w;
}

void TMain::AddText(PageBuild& b, Section& section, const PageText& t) {
    QWidget* w = MakeText(b, t);
    // A text that already stands on the page must not leave an empty block behind.
    if (!w) return;
    Block block;
    block.wide = true;
    block.right.push_back(w);
    if (t.kind == PageText::Kind::Note) {
        block.flexible = true;
        block.gapBefore = 8;
    }
    section.blocks.push_back(std::move(block));
}

// Makes the label and editor of one setting and enters the editor in the page's map. Each kind of
// setting in use needs an entry in kEditors, since the entry found is called straight away.
Block TMain::FieldBlock(PageBuild& b, const SettingSpec& s) {
    // One editor builder per kind of setting.
    using Builder = QWidget* (TMain::*)(PageBuild&, const SettingSpec&, Block&);
    static constexpr std::pair<SettingKind, Builder> kEditors[] = {
        {SettingKind::Column, &TMain::LineEditor}, {SettingKind::Number, &TMain::LineEditor},
        {SettingKind::Text, &TMain::LineEditor},   {SettingKind::Check, &TMain::CheckEditor},
        {SettingKind::Radio, &TMain::RadioEditor},
    };
    const auto editor = std::find_if(std::begin(kEditors), std::end(kEditors),
                                     [&](const auto& e) { return e.first == s.kind; });
    Block block;
    QWidget* field = (this->*editor->second)(b, s, block);
    if (!s.hint.empty()) {
        field->setToolTip(PlainToolTip(ToQString(s.hint)));
        field->setCursor(Qt::WhatsThisCursor);
    }
    // fields finds the widget by name for SetField and FieldText, while specs gives the order for
    // saving, restoring and defaults. BuildSection tests fields before it calls here, so a setting
    // shared by two generators is entered once in both.
    b.page.fields[s.name] = field;
    b.page.specs.push_back(&s);
    return block;
}

QWidget* TMain::LineEditor(PageBuild& b, const SettingSpec& s, Block& block) {
    const QString name = ToQString(s.name);
    auto* edit = new QLineEdit(ToQString(s.value), b.content);
    edit->setObjectName(name);
    // Columns and numbers get 48, a text 130, and a text with quick buttons beside it 56.
    const int width = s.kind != SettingKind::Text ? kNumberFieldWidth
                      : s.quick.empty()           ? kTextFieldWidth
                                                  : kShortTextFieldWidth;
    edit->setFixedWidth(width);
    // A number read with STI: a typo such as "1m" would silently read as 0.
    if (s.kind != SettingKind::Text) edit->setValidator(new QRegularExpressionValidator(NumberPattern(), edit));
    QLabel* label = PlainLabel(ToQString(s.label), name + QStringLiteral("Label"), b.content);
    label->setBuddy(edit);
    block.left.push_back(label);
    if (!s.note.empty()) {
        QLabel* note = PlainLabel(ToQString(s.note), name + QStringLiteral("Note"), b.content);
        note->setProperty("note", true);
        block.left.push_back(note);
    }
    block.right.push_back(edit);
    if (!s.spinner.empty()) {
        auto* ud = new UpDown(edit, s.spinMin, s.spinMax, b.content);
        ud->setObjectName(ToQString(s.spinner));
        block.spinner = ud;
    }
    if (!s.quick.empty()) block.rowGap = 1;
    for (const QuickButton& q : s.quick) block.right.push_back(QuickButtonFor(b, q, edit));
    return edit;
}

QWidget* TMain::QuickButtonFor(PageBuild& b, const QuickButton& q, QLineEdit* edit) {
    auto* button = new QToolButton(b.content);
    button->setObjectName(ToQString(q.control));
    button->setText(Caption(q.caption));
    button->setFocusPolicy(Qt::StrongFocus);
    // The style sheet may change the font, so it is applied before the caption is measured.
    button->ensurePolished();
    // A caption 10 wide still gives a button of 22, since 10 + 8 falls short of it; one of 30
    // gives 38. The height follows the field, so that the row lines up.
    button->setFixedSize(std::max(22, button->fontMetrics().horizontalAdvance(button->text()) + 8),
                         edit->sizeHint().height());
    // sbstrClick: the pressed button's caption becomes the field's text.
    connect(button, &QToolButton::clicked, this,
            [this, button, edit] { RunHandler([button, edit] { edit->setText(button->text()); }); });
    return button;
}

QWidget* TMain::CheckEditor(PageBuild& b, const SettingSpec& s, Block& block) {
    auto* check = new QCheckBox(Caption(s.label), b.content);
    check->setObjectName(ToQString(s.name));
    // "1" means checked and other values mean unchecked. FieldText gives back "1" or "0" to match.
    check->setChecked(s.value == u"1");
    b.keyed.push_back({check, ToQString(s.label), false});
    block.wide = true;
    block.right.push_back(check);
    return check;
}

QWidget* TMain::RadioEditor(PageBuild& b, const SettingSpec& s, Block& block) {
    const QString name = ToQString(s.name);
    auto* group = new QGroupBox(Caption(s.label), b.content);
    group->setObjectName(name);
    auto* items = new QVBoxLayout(group);
    items->setContentsMargins(6, 4, 6, 4);
    items->setSpacing(2);
    // A number that matches no item leaves the whole group unchecked, a state that FieldText
    // reports as "-1".
    const int selected = STI(s.value, true, -1);
    // Holds the buttons in item order, because the position in this list is the setting's value
    // for SetField and FieldText.
    std::vector<QRadioButton*>& buttons = b.page.radios[s.name];
    for (size_t i = 0; i < s.items.size(); ++i) {
        auto* item = new QRadioButton(Caption(s.items[i]), group);
        item->setObjectName(name + QLatin1Char('_') + QString::number(i));
        // Checked before the slot below is connected, so the start value does not load a preset
        // over the other fields.
        item->setChecked(static_cast<int>(i) == selected);
        items->addWidget(item);
        buttons.push_back(item);
        if (!s.presets.empty()) {
            // rgGameClick: selecting an item loads its preset into the page's fields.
            const PageSpec* pageSpec = &b.spec;
            // The slot outlives b, so it holds a pointer to the page's spec instead of reaching
            // through b. The setting is held by reference and must last as long as the window.
            connect(item, &QRadioButton::toggled, this, [this, pageSpec, &s, i](bool on) {
                // A change of choice toggles two buttons, one off and one on, and the preset is
                // loaded for the one that goes on. settingFields_ is set while SetField works, so
                // restoring or resetting a radio does not overwrite the other fields.
                if (on && !settingFields_) RunHandler([this, pageSpec, &s, i] { LoadPreset(*pageSpec, s, i); });
            });
        }
    }
    block.wide = true;
    block.gapBefore = 8;
    block.right.push_back(group);
    return group;
}

// Puts the run button, and a "?" button if the generator names one, into one row. The slots keep a
// pointer to the generator's spec, not to b or the block, which are gone by the time of a click.
Block TMain::ButtonBlock(PageBuild& b, const GeneratorSpec& g) {
    Block block;
    block.wide = true;
    block.gapBefore = 10;
    auto* run = new QPushButton(Caption(g.caption), b.content);
    run->setObjectName(ToQString(g.button));
    b.keyed.push_back({run, ToQString(g.caption), true});
    run->setMinimumWidth(kButtonMinWidth);
    const GeneratorSpec* spec = &g;
    connect(run, &QPushButton::clicked, this, [this, spec] { RunHandler([this, spec] { GeneratorClick(*spec); }); });
    // Gathers the run buttons of all pages, so that a run disables them everywhere and not just on
    // the page in view.
    runButtons_.push_back(run);
    block.right.push_back(run);
    if (!g.helpButton.empty()) {
        auto* help = new QPushButton(QStringLiteral("?"), b.content);
        help->setObjectName(ToQString(g.helpButton));
        help->setProperty("help", true);
        connect(help, &QPushButton::clicked, this,
                [this, spec] { RunHandler([this, spec] { dialogs_.Message(this, ToQString(spec->helpText)); }); });
        block.right.push_back(help);
    }
    return block;
}

// Finishes a page in an order where each step builds on the one before: fonts decide the sizes of
// the texts, accelerators change the captions, and the layout measures the result. A control added
// after this call would have neither font nor place.
void TMain::PlacePage(PageBuild& b) {
    // A widget that the style sheet styles passes no font on to the widgets made inside it, so every
    // control of the page takes the window's font itself (before it is measured).
    b.scroll->viewport()->setFont(font());
    QFont bold = font();
    bold.setBold(true);
    for (QWidget* w : b.page.sheet->findChildren<QWidget*>()) w->setFont(w->property("bold").toBool() ? bold : font());
    for (QWidget* w : b.texts) SizeText(w);

    // Accelerators, unique on the page: the run buttons choose first.
    Mnemonics keys(kWindowMnemonics);
    // Two passes over one list, because keyed holds run buttons and check boxes mixed, in the
    // order they were made.
    for (const bool run : {true, false})
        for (const PageBuild::Keyed& k : b.keyed)
            if (k.run == run) k.button->setText(keys.Take(k.caption));

    // The page's room: the page control less its tabs and frame.
    const int room = kPageControlHeight - PageControl->tabBar()->sizeHint().height() - 4;
    const QSize used = PageLayout(room, kClientWidth - 4).Place(b.sections, b.content);
    b.content->setMinimumSize(used);
}

// Writes the values of the chosen item's preset into the page's fields. An item beyond the last
// preset changes nothing, and names without a field on the page are passed over by SetField. If a
// preset sets another radio, that radio's own preset is not loaded, as settingFields_ is set
// meanwhile.
void TMain::LoadPreset(const PageSpec& spec, const SettingSpec& radio, size_t index) {
    if (index >= radio.presets.size()) return;
    const Page& page = pages_.at(spec.control);
    for (const auto& [name, value] : radio.presets[index]) SetField(page, name, ToQString(value));
}

// Puts a value into a field in the form FieldText gives it. A name without a field or a value that
// does not fit returns false and leaves the field as it was, so outdated stored values do no more
// than keep the start value.
bool TMain::SetField(const Page& page, const std::string& name, const QString& value) {
    const auto it = page.fields.find(name);
    if (it == page.fields.end()) return false;
    if (auto* edit = qobject_cast<QLineEdit*>(it->second)) {
        // validate may change the text it is given, so it works on a copy.
        QString text = value;
        int at = 0;
        // Refuses only what cannot become a number by further typing: "1m" is turned away, while
        // "-" or an empty text goes in, as it would from the keyboard.
        if (edit->validator() && edit->validator()->validate(text, at) == QValidator::Invalid) return false;
        edit->setText(value);
        return true;
    }
    if (auto* check = qobject_cast<QCheckBox*>(it->second)) {
        if (value != QLatin1String("1") && value != QLatin1String("0")) return false;
        check->setChecked(value == QLatin1String("1"));
        return true;
    }
    if (const auto r = page.radios.find(name); r != page.radios.end()) {
        bool ok = false;
        const int index = value.toInt(&ok);
        // With three items, "0" to "2" are taken and "3" is refused. So is "-1", the text for no
        // choice, which leaves the present choice standing.
        if (!ok || index < 0 || static_cast<size_t>(index) >= r->second.size()) return false;
        // The toggled slots run inside setChecked, so the flag must be up before it. The former
        // value is put back instead of false, so that a nested call does not lower the flag for an
        // outer one.
        const bool outer = std::exchange(settingFields_, true);
        r->second[static_cast<size_t>(index)]->setChecked(true);
        settingFields_ = outer;
        return true;
    }
    return false;
}

namespace {
const QString kInputKey = QStringLiteral("edInputFile");
const QString kOutputKey = QStringLiteral("edOutputPath");
const QString kPageKey = QStringLiteral("page");
// The page is part of the key, so a setting that appears under the same name on two pages keeps
// two values, such as pages/a/x and pages/b/x. Changing the form of the key would lose touch with
// values already stored.
QString FieldKey(const std::string& page, const std::string& field) {
    return QStringLiteral("pages/") + ToQString(page) + QLatin1Char('/') + ToQString(field);
}
}  // namespace

// Reads the store given to the constructor directly, without the saver. The present texts serve as
// defaults, so a missing path key leaves its field unchanged.
void TMain::RestoreSettings() {
    edInputFile->setText(store_.value(kInputKey, edInputFile->text()).toString());
    edOutputPath->setText(store_.value(kOutputKey, edOutputPath->text()).toString());
    // The page is stored by name and not by number, so it is found again when the order of the
    // tabs changes. A name that is missing or unknown leaves the start page.
    const auto page = std::find(pageOrder_.begin(), pageOrder_.end(), store_.value(kPageKey).toString().toStdString());
    if (page != pageOrder_.end()) PageControl->setCurrentIndex(static_cast<int>(page - pageOrder_.begin()));
    for (const auto& [control, p] : pages_)
        for (const SettingSpec* s : p.specs) {
            const QVariant v = store_.value(FieldKey(control, s->name));
            if (v.isValid()) SetField(p, s->name, v.toString());
        }
}

// Takes a snapshot of the fields of all pages on this thread, since widgets must not be read from
// another one, and leaves the writing to the saver. The page's object name is its control name
// from BuildPage, which RestoreSettings looks for.
void TMain::SaveSettings() const {
    SettingsSaver::Values values = {{kInputKey, edInputFile->text()},
                                    {kOutputKey, edOutputPath->text()},
                                    {kPageKey, PageControl->currentWidget()->objectName()}};
    for (const auto& [control, p] : pages_)
        for (const SettingSpec* s : p.specs) values.emplace_back(FieldKey(control, s->name), FieldText(p, *s));
    saver_->Save(std::move(values));
}

// Resets the page in view and leaves the others alone. The order of the fields does not matter:
// radios are set without loading their presets, so each field ends with its own start value.
void TMain::DefaultsClick() {
    const Page& page = pages_.at(pageOrder_.at(static_cast<size_t>(PageControl->currentIndex())));
    for (const SettingSpec* s : page.specs) SetField(page, s->name, ToQString(s->value));
}

// Gives a field's value as text, the counterpart of SetField. A setting without a field on the
// page gives its start value. For a radio group the text is the index from 0, so the third item
// gives "2".
QString TMain::FieldText(const Page& page, const SettingSpec& s) const {
    const auto it = page.fields.find(s.name);
    if (it == page.fields.end()) return ToQString(s.value);
    if (auto* edit = qobject_cast<QLineEdit*>(it->second)) return edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(it->second))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto r = page.radios.find(s.name); r != page.radios.end())
        for (size_t i = 0; i < r->second.size(); ++i)
            if (r->second[i]->isChecked()) return QString::number(i);
    return QStringLiteral("-1");
}

void TMain::GeneratorClick(const GeneratorSpec& g) {
    if (Running()) return;  // one run at a time; its buttons are disabled meanwhile
    SaveSettings();
    RunRequest request = ButtonRequest(g);

    for (QPushButton* b : runButtons_) b->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    runCaption_ = ToQString(g.caption);
    if (runCaption_.endsWith(QStringLiteral("..."))) runCaption_.chop(3);  // "Running <caption>..." once
    // A copy stays here because the request is moved into the worker. EndRun takes the folder from
    // it, as Output Path may have been edited during the run.
    runRequest_ = request;
    // Override cursors form a stack, so the restore before the box and the set after it must stay
    // paired; EndRun takes off exactly one.
    auto showBox = [this](RunWorker::Box kind, const QString& text) {
        // A box is the user's to answer: no busy cursor over it.
        QApplication::restoreOverrideCursor();
        if (kind == RunWorker::Box::Message) dialogs_.Message(this, text);
        else dialogs_.Error(this, text);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    };
    run_ = new RunWorker(g, std::move(request), *slCSVFile, showBox, this);
    connect(run_, &RunWorker::Finished, this, &TMain::EndRun);
    // Shows the first status at once instead of after the timer's first interval.
    UpdateRunStatus();
    runTimer_->start();
}

// Looks up the page the generator belongs to, not the one in view. A field that was made for
// another generator of that page is found by the setting's name, so shared settings reach both.
RunRequest TMain::ButtonRequest(const GeneratorSpec& g) const {
    const Page& page = pages_.at(PageOf(g.name)->control);
    RunRequest request{FromQString(edInputFile->text()), FromQString(edOutputPath->text()), Settings(g.settings)};
    for (const SettingSpec& s : g.settings) request.settings.Set(s.name, FromQString(FieldText(page, s)));
    return request;
}

// Lists the generators of the tab in view in the order of its spec. Names that FindGenerator does
// not know are left out, as they are in BuildPage.
std::vector<const GeneratorSpec*> TMain::PageGenerators() const {
    std::vector<const GeneratorSpec*> out;
    const std::string& current = pageOrder_.at(static_cast<size_t>(PageControl->currentIndex()));
    for (const PageSpec& spec : Pages())
        if (spec.control == current)
            for (const std::string& name : spec.generators)
                if (const GeneratorSpec* g = FindGenerator(name)) out.push_back(g);
    return out;
}

// Each call needs exactly one Idle after it, because the cursor set here goes on a stack and would
// otherwise stay.
void TMain::Busy() {
    busy_ = true;
    for (QPushButton* b : runButtons_) b->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TMain::Idle() {
    busy_ = false;
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : runButtons_) b->setEnabled(true);
}

void TMain::UpdateRunStatus() {
    if (!run_) return;
    const qint64 ms = run_->ElapsedMs();
    QString text = QStringLiteral("Running ") + runCaption_ + QStringLiteral("... ") +
                   QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
    // The row count joins after half a second and once Rows() is no longer negative. At 1234 ms
    // with 300 of 900 rows walked, the text ends in "1.2 s, 300 of 900 rows".
    if (ms > 500 && run_->Rows() >= 0)
        text += QStringLiteral(", ") + QString::number(run_->Walked()) + QStringLiteral(" of ") +
                QString::number(run_->Rows()) + QStringLiteral(" rows");
    ShowStatus(text);
}

void TMain::EndRun() {
    // Copied out first, since the worker is given up in the next steps.
    const RunWorker::Result result = run_->Outcome();
    // This slot is called by the worker's own signal, so the worker must not be deleted until
    // control is back in the event loop.
    run_->deleteLater();
    run_ = nullptr;
    runTimer_->stop();
    QApplication::restoreOverrideCursor();
    for (QPushButton* b : runButtons_) b->setEnabled(true);

    const QString seconds = QString::number(result.seconds, 'f', 1);
    if (result.status == RunStatus::Ok) {
        const QString folder = ToQString(runRequest_.outputPath);
        QString what = QString::number(result.saved) + QStringLiteral(" files");
        // The one file by its name: the path is the folder, a separator and the name.
        if (result.saved == 1 && result.firstSaved.size() > folder.size() && result.firstSaved.startsWith(folder))
            what = result.firstSaved.mid(folder.size() + 1);
        ShowStatus(QStringLiteral("Wrote ") + what + QStringLiteral(" to ") + folder + QStringLiteral(" in ") +
                   seconds + QStringLiteral(" s"));
        lastFolder_ = folder;
        // Must follow ShowStatus, which hides the button.
        btOpenFolder->show();
    } else {
        // Keeps the status to one line: "No input\r\nDetails" shows as "Failed: No input". Without
        // a line break indexOf gives -1 and the whole text is used.
        const qsizetype end = result.failure.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        ShowStatus(QStringLiteral("Failed: ") + (end < 0 ? result.failure : result.failure.left(end)));
    }
    // Comes last, so that a listener finds run_ cleared, the buttons enabled and the status text
    // in place, and may start the next run.
    emit RunFinished();
}

QString TMain::StatusText() const { return lbStatus->text(); }

// Each new text takes the folder button away, so it does not stay beside a message about something
// else.
void TMain::ShowStatus(const QString& text) {
    btOpenFolder->hide();
    lbStatus->setText(text);
}

void TMain::BuildStatusLine() {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("StatusLine"));
    line->setGeometry(0, kClientHeight, kClientWidth, kStatusHeight);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 2, 8, 2);
    lbStatus = PlainLabel(QString(), QStringLiteral("lbStatus"), line);
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(lbStatus, 1);
    btOpenFolder = new QToolButton(line);
    btOpenFolder->setObjectName(QStringLiteral("btOpenFolder"));
    btOpenFolder->setText(QStringLiteral("Open folder"));
    btOpenFolder->setFocusPolicy(Qt::StrongFocus);
    btOpenFolder->hide();
    row->addWidget(btOpenFolder);
    // Opens the folder of the last successful run, even when Output Path has been changed since.
    connect(btOpenFolder, &QToolButton::clicked, this,
            [this] { RunHandler([this] { dialogs_.OpenFolder(this, lastFolder_); }); });
    for (QWidget* w : line->findChildren<QWidget*>()) w->setFont(font());

    runTimer_ = new QTimer(this);
    // Ten times a second, to match the one decimal of the seconds that UpdateRunStatus shows.
    runTimer_->setInterval(100);
    connect(runTimer_, &QTimer::timeout, this, &TMain::UpdateRunStatus);
}

// Shared by the dialog and by drops. It remembers the name for the next dialog and sets Output
// Path to the file's folder, replacing what was there.
void TMain::ChooseInputFile(const QString& fileName) {
    ODInput.fileName = fileName;
    edInputFile->setText(fileName);
    edOutputPath->setText(ToQString(FolderOf(FromQString(edInputFile->text()))));
}

void TMain::sbInputClick() {
    // The dialog's result is not consulted: a cancel falls back on the last confirmed name.
    const QString chosen = dialogs_.OpenFile(this, QtFilter(ODInput.filter), ODInput.fileName);
    if (!chosen.isEmpty()) ODInput.fileName = chosen;
    // Empty only when nothing has been chosen or dropped yet; the fields then stay as they are.
    // After a cancel with a remembered name, both paths are set again from that file.
    if (ODInput.fileName.isEmpty()) return;
    ChooseInputFile(ODInput.fileName);
}

void TMain::sbSelectDirClick() {
    const QString current = edOutputPath->text();
    // The dialog starts in the present output folder if that exists, otherwise at the root of the
    // program's drive. A cancel gives an empty name and leaves the field alone.
    const QString root = !current.isEmpty() && QFileInfo(current).isDir() ? current : ProgramDriveRoot();
    const QString folder = dialogs_.ChooseFolder(this, kFolderCaption, root);
    if (!folder.isEmpty()) edOutputPath->setText(folder);
}

// The first local file among the dropped items decides and the rest are ignored; web addresses are
// skipped. Without a local file the kind stays None.
TMain::Dropped TMain::DroppedItem(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // The path keeps its bytes; so does the test whether it is a folder.
        const QString path = LocalPath(url);
        std::error_code ec;
        // With ec, a path that cannot be examined counts as no folder instead of throwing. This
        // test comes before the one on the name, so a folder called "x.csv" is still a folder.
        if (std::filesystem::is_directory(files::ToPath(FromQString(path)), ec)) return {Dropped::Folder, path};
        if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) return {Dropped::Csv, path};
        return {Dropped::Other, path};
    }
    return {};
}

// Decides about a drag for the window and its fields. True means the event is settled, whether
// accepted or refused; false means it carries no local file and is left to the target. A CSV file
// is taken anywhere, a folder on Output Path alone.
bool TMain::HandleDrag(QEvent* event, QObject* target) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    // Qt derives the enter and move events from QDropEvent, so the cast holds for the three types
    // let through above.
    auto* e = static_cast<QDropEvent*>(event);
    const Dropped item = DroppedItem(e->mimeData());
    const bool onOutput = target == edOutputPath;
    switch (item.kind) {
        case Dropped::None: return false;  // text: the field's own
        case Dropped::Other:
        case Dropped::Folder:
            if (item.kind == Dropped::Other || !onOutput) {
                // Said on entering only, because move events keep coming while the pointer is over
                // the target.
                if (type == QEvent::DragEnter)
                    ShowStatus(item.kind == Dropped::Other
                                   ? QStringLiteral("Not a .csv file: ") + item.path
                                   : QStringLiteral("A folder is taken on Output Path only: ") + item.path);
                e->ignore();
                // Counts as settled although refused; otherwise a field would go on to take the
                // path as text.
                return true;
            }
            break;
        case Dropped::Csv: break;
    }
    // Needed on enter and move as well, since Qt delivers a drop only where the drag was accepted
    // before.
    e->acceptProposedAction();
    if (type == QEvent::Drop)
        RunHandler([this, &item] {
            if (item.kind == Dropped::Folder) edOutputPath->setText(item.path);
            else ChooseInputFile(item.path);
        });
    return true;
}

void TMain::closeEvent(QCloseEvent* event) {
    // The program ends with the window; the run is stopped as the window goes.
    if (Running()) files::DiscardTemporaries();
    QWidget::closeEvent(event);
}

// The three handlers for the window itself pass this as the target, so a folder is refused here.
// What HandleDrag leaves alone, such as plain text, has no use on the bare window and is ignored.
void TMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!HandleDrag(event, this)) event->ignore();
}

void TMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!HandleDrag(event, this)) event->ignore();
}

void TMain::dropEvent(QDropEvent* event) {
    if (!HandleDrag(event, this)) event->ignore();
}

// Sees the drags of child widgets before they do; returning true keeps the event from the child.
// The constructor installs this filter on the children that accept drops at that time, so a
// control added later has to be given it separately.
bool TMain::eventFilter(QObject* watched, QEvent* event) {
    if (HandleDrag(event, watched)) return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace rs
