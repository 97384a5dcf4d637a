/*
 * Shows the modal boxes and dialogs through Qt's ready-made ones, and turns pipe-separated filters
 * into the form Qt's file dialogs read.
 */
#include "app/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

namespace rs {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, kProgramName, text, QMessageBox::Ok, parent);
    // Rows of a sheet may hold "<...>"; never read them as markup.
    box.setTextFormat(Qt::PlainText);
    // exec() runs its own event loop until the box is closed, so calls queued for this thread
    // still arrive meanwhile.
    box.exec();
}

}  // namespace

QString ModalDialogs::OpenFile(QWidget* parent, const QString& qtFilter, const QString& fileName) {
    // Qt takes a file name in the place of the start folder: the dialog opens in its folder with
    // that file selected.
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), fileName, qtFilter);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

QString ModalDialogs::ChooseFolder(QWidget* parent, const QString& caption, const QString& root) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, caption, root, QFileDialog::ShowDirsOnly);
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen);
}

void ModalDialogs::Message(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::NoIcon, text); }

void ModalDialogs::Error(QWidget* parent, const QString& text) { ShowBox(parent, QMessageBox::Critical, text); }

void ModalDialogs::OpenFolder(QWidget*, const QString& folder) {
    // fromLocalFile escapes the path, so a "#" or "%" in a folder's name stays part of the name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Only whole pairs count: "A|*.a|B" gives one entry, and an empty filter gives the empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // "Text|*.txt;*.csv" gives the patterns "*.txt *.csv" and so the entry "Text (*.txt
        // *.csv)".
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // Qt takes the patterns from the parentheses of the description; add them when missing.
        entries << (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                        ? description
                        : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

}  // namespace rs
