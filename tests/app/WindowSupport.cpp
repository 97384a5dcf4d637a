#include "WindowSupport.h"

#include "app/Style.h"

#include <QApplication>
#include <QFont>

#include <filesystem>

namespace rs::test {

std::string ShotsDir() {
    std::filesystem::create_directories(ROWSMITH_SHOTS_DIR);
    return ROWSMITH_SHOTS_DIR;
}

}  // namespace rs::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Never a real screen, whoever starts the binary.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#ifdef _WIN32
    // On Windows the offscreen platform reads the fonts of QT_QPA_FONTDIR (the Linux run's
    // DejaVu, see CMakeLists.txt) and has no alias for its default family.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QFont::insertSubstitution(QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans"));
#endif
    // The look of the program, so that sizes are measured as the user sees them.
    rs::test::FakeDialogs dialogs;
    if (!rs::ApplyStyle(app, dialogs)) {
        for (const auto& e : dialogs.errors) fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
