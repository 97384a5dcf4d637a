#pragma once
// The main window: the common fields, the page control with its ten pages built from the
// generators' registry entries, and the handlers that gather fields and run the frame.
#include "generators/Generator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QMimeData;
class QRadioButton;
class QTabWidget;

namespace rs {

class Dialogs;

class TMain : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 808;
    static constexpr int kClientHeight = 524;
    static constexpr int kPageControlHeight = 291;
    static constexpr int kStartPage = 1;  // "Regions.CSV"

    explicit TMain(Dialogs& dialogs, QWidget* parent = nullptr);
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
    // A generator's button: gathers the common fields and its page's fields, runs the frame.
    void GeneratorClick(const GeneratorSpec& g);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QWidget* sheet = nullptr;
        std::map<std::string, QWidget*> fields;  // setting controls by name
        std::map<std::string, std::vector<QRadioButton*>> radios;  // items of each radio group
    };
    struct OpenDialog {
        QString filter;
        QString fileName;  // the last confirmed name
    };

    void BuildCommonPart();
    void BuildPages();
    void BuildPage(const PageSpec& spec);
    QString FieldText(const Page& page, const SettingSpec& s) const;
    // rgGameClick and its like: item `index` of a radio group loads its preset.
    void LoadPreset(const PageSpec& spec, const SettingSpec& radio, size_t index);
    // The path of a .csv file carried by a drag, or the empty text.
    static QString DroppedCsv(const QMimeData* data);
    bool HandleDrag(QEvent* event);

    Dialogs& dialogs_;
    std::unique_ptr<Sheet> slCSVFile;
    OpenDialog ODInput;
    QLineEdit* edInputFile = nullptr;
    QLineEdit* edOutputPath = nullptr;
    QTabWidget* PageControl = nullptr;
    std::map<std::string, Page> pages_;               // by page control name
    std::map<std::string, std::string> generatorPage_;  // generator -> its page
};

// Root of the drive that holds the program ("/" on Linux, "C:\" on Windows).
QString ProgramDriveRoot();

}  // namespace rs
