#pragma once
// The visual style "Sapphire Kamri", carried among the program's resources.
#include <QString>

class QApplication;

namespace rs {

class Dialogs;

inline const QString kStyleResource = QStringLiteral(":/style/SapphireKamri.qss");

// Applies the style sheet at `resource`. When it cannot be loaded, says so through
// dialogs.Error and leaves the default look; returns whether the style was applied.
bool ApplyStyle(QApplication& app, Dialogs& dialogs, const QString& resource = kStyleResource);

}  // namespace rs
