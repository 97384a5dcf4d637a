// The window as only Windows has it: drive letters and "\" in its paths, the code page of
// GetACP(), the style from the resources of a static program, dropped files with Windows
// paths, and the toolkit's file dialogs.
#include "WindowFixture.h"
#include "app/Style.h"
#include "app/URowsmith.h"
#include "support/TestSupport.h"
#include "text/CodePage.h"
#include "text/Files.h"
#include "text/QMProcUtils.h"
#include "text/Utf.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <windows.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

using namespace rs;
using rs::test::Crlf;
using rs::test::FakeDialogs;
using rs::test::TempDir;

namespace {

// The window's tests' own fixture: a settings store of its own, clicks that wait for the run.
class WindowsWindow : public rs::test::Window {};

// The system's text for an error, as the failures quote it (English where it has one).
std::string SystemText(DWORD err) { return ToUtf8(rs::files::Reason(static_cast<int>(err))); }

// The drive of this program, as GetModuleFileNameW gives it ("C:\").
std::string ProgramDrive() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n < 3 || path[1] != L':') return "(no drive letter in the program's path)";
    return ToUtf8(std::u16string{static_cast<char16_t>(path[0]), u':', u'\\'});
}

TEST_F(WindowsWindow, ChoosingAFileSetsItsFolderByTheWindowsRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\data\\sheet.csv", "C:\\data"},
        {"C:\\sheet.csv", "C:\\"},  // a drive's root keeps its backslash
        {"D:/maps/units.csv", "D:/maps"},
        {"C:\\data/mixed\\sheet.csv", "C:\\data/mixed"},
        {"\\\\server\\share\\sheet.csv", "\\\\server\\share"},
        {"E:sheet.csv", "E:"},
    };
    for (const auto& [file, folder] : cases) {
        dialogs.files.push_back(QString::fromUtf8(file));
        Click("sbInput");
        EXPECT_EQ(Text("edInputFile"), file);
        EXPECT_EQ(Text("edOutputPath"), folder) << file;
    }
}

TEST_F(WindowsWindow, FolderChooserStartsAtTheProgramsDrive) {
    dialogs.folders = {"", "D:\\out"};
    Click("sbSelectDir");
    EXPECT_EQ(Text("edOutputPath"), "");
    Click("sbSelectDir");
    EXPECT_EQ(Text("edOutputPath"), "D:\\out");
    ASSERT_EQ(dialogs.folderCalls.size(), 2u);
    EXPECT_EQ(dialogs.folderCalls.front().caption, "Choose an output folder");
    EXPECT_EQ(dialogs.folderCalls.front().root, ProgramDrive());
    EXPECT_EQ(ProgramDriveRoot().toStdString(), ProgramDrive());
}

TEST_F(WindowsWindow, DroppedCsvFilesTakeWindowsPaths) {
    struct Case {
        QUrl url;
        bool taken;
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile("C:/data/sheet.csv"), true, "C:\\data\\sheet.csv", "C:\\data"},
        {QUrl::fromLocalFile("D:/UNITS.CSV"), true, "D:\\UNITS.CSV", "D:\\"},
        {QUrl::fromLocalFile("//server/share/regions.csv"), true, "\\\\server\\share\\regions.csv",
         "\\\\server\\share"},
        {QUrl::fromLocalFile("C:/data/notes.txt"), false, "\\\\server\\share\\regions.csv", "\\\\server\\share"},
    };
    for (const Case& c : cases) {
        QMimeData data;
        data.setUrls({c.url});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken) << c.input;
        if (c.taken) {
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(main.get(), &drop);
            EXPECT_TRUE(drop.isAccepted()) << c.input;
        }
        EXPECT_EQ(Text("edInputFile"), c.input);
        EXPECT_EQ(Text("edOutputPath"), c.output);
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

// The sheet's bytes are read in the page of GetACP() and written back in it; the file name
// built from the cells holds that page's character (less its accent), made through the
// wide-character API.
TEST_F(WindowsWindow, ConvertReadsAndWritesTheCodePageOfGetACP) {
    const UINT acp = GetACP();
    ASSERT_NE(acp, static_cast<UINT>(CP_UTF8)) << "the comparison needs a single- or double-byte page";
    EXPECT_EQ(codepage::SystemDefault(), "windows-" + std::to_string(acp));
    const char byte = '\xE9';
    wchar_t wide = 0;
    ASSERT_EQ(MultiByteToWideChar(acp, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1), 1) << "page " << acp;

    TempDir dir;
    const std::string sheet = std::string("UID;Name;Type;Alias\r\n7;Caf") + byte + ";Inn;cafe\r\n";
    Type("edInputFile", dir.Write("sheet.csv", sheet));
    Type("edOutputPath", dir.u16());
    Click("sbConvert");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
    EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();

    const std::u16string name = ReplaceAccents(u"7Caf" + std::u16string(1, static_cast<char16_t>(wide)) + u"Inn") +
                                u".ini";
    const std::filesystem::path path = dir.path() / std::filesystem::path(name);
    ASSERT_TRUE(std::filesystem::exists(path))
        << "no file " << ToUtf8(name) << " in " << ::testing::PrintToString(dir.List());
    EXPECT_EQ(rs::test::ReadBytes(path),
              Crlf({"UID = 7", std::string("Name = Caf") + byte, "Type = Inn", "Alias = cafe"}));
    EXPECT_EQ(dir.Read("ini_Alias.ini"), Crlf({"$cafe = 7"}));
}

// The output folder as typed: backslashes, forward slashes, a final backslash (which gives
// a doubled, harmless one); messages show the path as it was typed.
TEST_F(WindowsWindow, OutputFolderTakesWindowsSeparators) {
    TempDir dir;
    const std::u16string sheet = dir.Write("sheet.csv", "UID;Name;Type;Alias\r\n1;A;B;a\r\n");
    std::u16string slashes = dir.u16();
    for (char16_t& c : slashes)
        if (c == u'\\') c = u'/';
    ASSERT_EQ(dir.u16().substr(1, 2), u":\\") << "a temporary folder on a drive";
    const std::u16string folders[] = {dir.u16(), dir.u16() + u"\\", slashes};
    for (const std::u16string& folder : folders) {
        SCOPED_TRACE(ToUtf8(folder));
        std::filesystem::remove(dir.path() / "1AB.ini");
        Type("edInputFile", sheet);
        Type("edOutputPath", folder);
        Click("sbConvert");
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
        EXPECT_EQ(dir.Read("1AB.ini"), Crlf({"UID = 1", "Name = A", "Type = B", "Alias = a"}));
    }
    Type("edInputFile", dir.u16() + u"\\missing.csv");
    Click("sbConvert");
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"The file " + dir.path().string() + "\\missing.csv was not found"});

    // A save into a folder that is not there names the path and the system's reason.
    dialogs.messages.clear();
    Type("edInputFile", FromUtf8(ROWSMITH_SOURCE_DIR "/examples/levies/Levies_Europe.csv"));
    Type("edOutputPath", dir.u16() + u"\\missing");
    Click("btMakeRaise");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.errors, std::vector<std::string>{"Cannot create file \"" + dir.path().string() +
                                                       "\\missing\\Levies.inc\". " + SystemText(ERROR_PATH_NOT_FOUND)});
}

TEST(WindowsStyle, LoadsFromTheProgramsOwnResources) {
    QFile qss(QStringLiteral(":/style/SapphireKamri.qss"));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly));
    std::ifstream source(ROWSMITH_SOURCE_DIR "/app/style/SapphireKamri.qss", std::ios::binary);
    std::stringstream expected;
    expected << source.rdbuf();
    EXPECT_EQ(qss.readAll().toStdString(), expected.str());
    for (const char* image : {":/style/check.png", ":/style/check@2x.png"})
        EXPECT_FALSE(QImage(QString::fromUtf8(image)).isNull()) << image;

    FakeDialogs dialogs;
    auto& app = *qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_TRUE(ApplyStyle(app, dialogs));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(app.styleSheet().contains(QStringLiteral("Sapphire Kamri")));
    // The sheet is drawn over Fusion, which the static program must carry.
    EXPECT_NE(QStyleFactory::create(QStringLiteral("Fusion")), nullptr);
}

// Runs `answer` on the dialog the toolkit shows next, as soon as it is up.
void OnNextDialog(std::function<void(QFileDialog*)> answer) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(d);
        }
    });
    timer->start(10);
}

TEST(WindowsDialogs, TheFileDialogsOpenAndAnswerWithBackslashes) {
    TempDir dir;
    dir.Write("sheet.csv", "a\r\n");
    const QString folder = QString::fromStdU16String(dir.u16());
    ModalDialogs dialogs;

    QStringList filters;
    QString openedAt;
    OnNextDialog([&](QFileDialog* d) {
        filters = d->nameFilters();
        openedAt = QDir::toNativeSeparators(d->directory().absolutePath());
        d->selectFile(folder + QStringLiteral("\\sheet.csv"));
        static_cast<QDialog*>(d)->accept();  // QFileDialog's own is protected
    });
    const QString file = dialogs.OpenFile(nullptr, QStringLiteral("CSV file (*.csv)"),
                                          folder + QStringLiteral("\\x.csv"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("CSV file (*.csv)")});
    EXPECT_EQ(openedAt.toLower().toStdString(), folder.toLower().toStdString());
    EXPECT_EQ(file.toLower().toStdString(), (folder + QStringLiteral("\\sheet.csv")).toLower().toStdString());

    QString caption;
    OnNextDialog([&](QFileDialog* d) {
        caption = d->windowTitle();
        openedAt = QDir::toNativeSeparators(d->directory().absolutePath());
        static_cast<QDialog*>(d)->accept();  // QFileDialog's own is protected
    });
    const QString chosen = dialogs.ChooseFolder(nullptr, QStringLiteral("Choose an output folder"), folder);
    EXPECT_EQ(caption.toStdString(), "Choose an output folder");
    EXPECT_EQ(openedAt.toLower().toStdString(), folder.toLower().toStdString());
    EXPECT_EQ(chosen.toLower().toStdString(), folder.toLower().toStdString());

    // A cancel answers the empty text.
    OnNextDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(dialogs.OpenFile(nullptr, QStringLiteral("CSV file (*.csv)"), QString()).toStdString(), "");
}

}  // namespace
