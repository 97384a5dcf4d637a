#pragma once
// The modal boxes and dialogs of the window, behind one interface so that tests answer them.
#include <QString>

class QWidget;

namespace rs {

inline const QString kProgramName = QStringLiteral("Rowsmith");

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Open-file dialog; qtFilter in Qt's form ("CSV file (*.csv)"). The empty text when cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& qtFilter, const QString& fileName) = 0;
    // Folder chooser with a caption, opening at root. The empty text when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& root) = 0;
    // A modal message box that waits for the user.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    // The default error report: an error box titled with the program's name.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Shows a folder in the platform's file manager.
    virtual void OpenFolder(QWidget* parent, const QString& folder) = 0;
};

// The real boxes and dialogs of the toolkit.
class ModalDialogs : public Dialogs {
public:
    QString OpenFile(QWidget* parent, const QString& qtFilter, const QString& fileName) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& root) override;
    void Message(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    void OpenFolder(QWidget* parent, const QString& folder) override;
};

// "CSV file (*.csv)|*.csv" -> "CSV file (*.csv)": pairs of description and patterns.
QString QtFilter(const QString& filter);

}  // namespace rs
