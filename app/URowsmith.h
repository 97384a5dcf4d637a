#pragma once
// The main window: the common fields, the page control with its ten pages built from the
// generators' registry entries, and the handlers that gather fields and run the frame.
#include "app/PageLayout.h"
#include "app/SettingsSaver.h"
#include "core/Frame.h"
#include "core/Registry.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace rs {

class Dialogs;
class RunWorker;

class TMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 808;
    static constexpr int kClientHeight = 524;
    static constexpr int kPageControlHeight = 291;
    static constexpr int kStatusHeight = 26;  // the status line, under the pages
    static constexpr int kWindowHeight = kClientHeight + kStatusHeight;
    static constexpr int kStartPage = 1;  // "Regions.CSV"

    // store: where the fields are remembered between runs of the program.
    TMain(Dialogs& dialogs, QSettings& store, QWidget* parent = nullptr);
    ~TMain() override;

    // The lines of the input file last loaded; owned by the window.
    const Sheet& CSVFile() const { return *slCSVFile; }

    // The one place that runs handlers: a failure that escapes `body` is shown as the
    // default error report and the window goes on.
    void RunHandler(const std::function<void()>& body);

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void sbInputClick();
    void sbSelectDirClick();
    // Takes a file as the open-file dialog's confirmed choice (the "..." button, a dropped file).
    void ChooseInputFile(const QString& fileName);
    // A generator's button: gathers the common fields and its page's fields and starts the
    // frame on a worker thread. Does nothing while a run is going on.
    void GeneratorClick(const GeneratorSpec& g);
    bool Running() const { return run_ != nullptr || busy_; }
    // The text of the status line.
    QString StatusText() const;

    // The action area beside the numbering hint: a button that runs `handler` through RunHandler.
    QPushButton* AddAction(const QString& name, const QString& caption, std::function<void()> handler);

    // The run a generator's button would start now: the common fields and its page's fields.
    RunRequest ButtonRequest(const GeneratorSpec& g) const;
    // The generators of the current page, in button order.
    std::vector<const GeneratorSpec*> PageGenerators() const;
    // Work on a thread of its own that stands for a run (a recipe build): until Idle, the run
    // buttons are disabled, the cursor is busy and Running() is true.
    void Busy();
    void Idle();
    void ShowStatus(const QString& text);

signals:
    void RunFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closed during a run: the run's temporary files go, and it may put nothing in place after.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QWidget* sheet = nullptr;
        std::map<std::string, QWidget*> fields;  // setting controls by name
        std::vector<const SettingSpec*> specs;   // each field's, in page order (the first generator's)
        std::map<std::string, std::vector<QRadioButton*>> radios;  // items of each radio group
    };
    struct OpenDialog {
        QString filter;
        QString fileName;  // the last confirmed name
    };

    void BuildCommonPart();
    void BuildStatusLine();
    void RestoreSettings();
    void SaveSettings() const;
    // "Defaults": the current page's fields back to their start values.
    void DefaultsClick();
    void UpdateRunStatus();
    void EndRun();
    void BuildPages();
    // A page is built section by section (one a generator), a block for each field, text and
    // the buttons; then its fonts, accelerators and places are set.
    struct PageBuild;
    void BuildPage(const PageSpec& spec);
    void BuildSection(PageBuild& b, const GeneratorSpec& g);
    QWidget* MakeText(PageBuild& b, const PageText& t);  // nullptr: made already for the page
    void AddText(PageBuild& b, Section& section, const PageText& t);
    Block FieldBlock(PageBuild& b, const SettingSpec& s);
    // The editors of the kinds of settings: each makes its field into `block` and returns it.
    QWidget* LineEditor(PageBuild& b, const SettingSpec& s, Block& block);
    QWidget* CheckEditor(PageBuild& b, const SettingSpec& s, Block& block);
    QWidget* RadioEditor(PageBuild& b, const SettingSpec& s, Block& block);
    QWidget* QuickButtonFor(PageBuild& b, const QuickButton& q, QLineEdit* edit);
    Block ButtonBlock(PageBuild& b, const GeneratorSpec& g);
    void PlacePage(PageBuild& b);
    QString FieldText(const Page& page, const SettingSpec& s) const;
    // The one way a field is set (presets, Defaults, remembered values); a radio item set here
    // loads no preset. Returns false for a value the field does not take.
    bool SetField(const Page& page, const std::string& name, const QString& value);
    // rgGameClick and its like: item `index` of a radio group loads its preset.
    void LoadPreset(const PageSpec& spec, const SettingSpec& radio, size_t index);
    // What a drag carries: the first local file or folder of its URLs.
    struct Dropped {
        enum Kind { None, Csv, Folder, Other } kind = None;
        QString path;
    };
    static Dropped DroppedItem(const QMimeData* data);
    // A .csv file anywhere chooses the input; a folder on the output field sets it; other
    // files are refused, with a word on the status line. Returns whether the event was taken.
    bool HandleDrag(QEvent* event, QObject* target);

    Dialogs& dialogs_;
    QSettings& store_;
    std::unique_ptr<SettingsSaver> saver_;
    bool settingFields_ = false;  // radio items set by SetField load no preset
    std::unique_ptr<Sheet> slCSVFile;
    OpenDialog ODInput;
    QLineEdit* edInputFile = nullptr;
    QLineEdit* edOutputPath = nullptr;
    QTabWidget* PageControl = nullptr;
    std::map<std::string, Page> pages_;  // by page control name
    std::vector<std::string> pageOrder_;
    std::vector<QPushButton*> runButtons_;
    QWidget* actions_ = nullptr;
    QWidget* lastAction_ = nullptr;  // the Tab order's control before the next action
    QLabel* lbStatus = nullptr;
    QToolButton* btOpenFolder = nullptr;
    QString lastFolder_;  // of the last run that succeeded
    RunWorker* run_ = nullptr;
    bool busy_ = false;
    QString runCaption_;
    RunRequest runRequest_;
    QTimer* runTimer_ = nullptr;
};

// Root of the drive that holds the program ("/" on Linux, "C:\" on Windows).
QString ProgramDriveRoot();

}  // namespace rs
