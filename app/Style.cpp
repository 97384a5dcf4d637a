#include "app/Style.h"

#include "app/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

// A resource compiled into a static library must be pulled in by name, from the global namespace.
static void InitStyleResource() { Q_INIT_RESOURCE(Rowsmith); }

namespace rs {

bool ApplyStyle(QApplication& app, Dialogs& dialogs, const QString& resource) {
    InitStyleResource();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        dialogs.Error(nullptr, QStringLiteral("The visual style \"Sapphire Kamri\" cannot be loaded (") + resource +
                                   QStringLiteral("): ") + file.errorString());
        return false;
    }
    const QString sheet = QString::fromUtf8(file.readAll());
    // The sheet is drawn over Fusion, which looks the same on every platform.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setStyleSheet(sheet);
    return true;
}

}  // namespace rs
