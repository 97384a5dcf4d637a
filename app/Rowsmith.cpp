// Rowsmith: one window that turns CSV sheets into TORVEX data files.
//   Rowsmith                     the window
//   Rowsmith --measure-startup   prints the time from start to a shown window, then ends
#include "app/Dialogs.h"
#include "app/RecipeActions.h"
#include "app/Style.h"
#include "app/URowsmith.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QWindow>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    bool measure = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--measure-startup") == 0) measure = true;

    // Numbers are formatted without the C locale, so the toolkit's setlocale changes nothing.
    QApplication app(argc, argv);
    const qint64 toolkit = clock.elapsed();
    QApplication::setApplicationName(rs::kProgramName);
    rs::ModalDialogs dialogs;
    rs::ApplyStyle(app, dialogs);
    const qint64 style = clock.elapsed();
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, rs::kProgramName, rs::kProgramName);
    rs::TMain Main(dialogs, store);
    rs::ModalRecipeDialogs recipeDialogs;
    const rs::RecipeActions recipes(Main, dialogs, recipeDialogs);
    const qint64 window = clock.elapsed();
    Main.show();
    if (measure) {
        while (!(Main.windowHandle() && Main.windowHandle()->isExposed()) && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        std::printf("Start-up to a shown window: %lld ms (toolkit %lld, style %lld, window %lld, shown %lld)\n",
                    static_cast<long long>(clock.elapsed()), static_cast<long long>(toolkit),
                    static_cast<long long>(style - toolkit), static_cast<long long>(window - style),
                    static_cast<long long>(clock.elapsed() - window));
        return 0;
    }
    return QApplication::exec();
}
