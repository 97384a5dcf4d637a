// The window on Qt's Windows platform (under wine: drawn on an X display): a native top-level
// window with its caption, border and size; native clicks on a page's tab and button run that
// page and write the files the Linux command line writes; the file dialogs open. Started by
// tools/windows-tests.sh, which sets:
//   ROWSMITH_SHEET     the sheet to convert            ROWSMITH_OUT    an empty output folder
//   ROWSMITH_EXPECTED  the Linux command line's files  ROWSMITH_SIZE   the Linux window's size, "WxH"
//   ROWSMITH_SHOTS     where screenshots of every page go
//   ROWSMITH_PLACES    where to write the places of the controls that press-window.exe uses
//   ROWSMITH_CODEPAGE  the code page the Linux command line wrote
#include "WindowSupport.h"
#include "app/URowsmith.h"
#include "support/TestSupport.h"
#include "text/Utf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace rs;
namespace fs = std::filesystem;

namespace {

const wchar_t kCaption[] = L"CSV file to TORVEX data files 0.85";

std::string Env(const char* name) {
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty()) throw std::runtime_error(std::string(name) + " is not set");
    return v.toStdString();
}

fs::path EnvPath(const char* name) { return fs::path(qEnvironmentVariable(name).toStdWString()); }

// Lets the toolkit work until `done` holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The files a run has saved, by name alone: opening a temporary file while the run renames it
// would make the rename fail (the system keeps an open file's name).
size_t Saved(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::wstring name = e.path().filename().wstring();
        if (e.is_regular_file() && !(name.starts_with(L"~") && name.ends_with(L".tmp"))) ++n;
    }
    return n;
}

std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[ToUtf8(e.path().filename().u16string())] = test::ReadBytes(e.path());
    return out;
}

class RealWindow : public ::testing::Test {
public:
    ModalDialogs dialogs;
    test::TempDir storeDir;  // a settings store of its own: every field starts at its default
    QSettings store{QString::fromStdU16String(storeDir.File("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<TMain> main = std::make_unique<TMain>(dialogs, store);

    void SetUp() override {
        main->show();
        ASSERT_TRUE(WaitFor([&] { return main->windowHandle() && main->windowHandle()->isExposed(); }))
            << "the window did not come up";
        hwnd = reinterpret_cast<HWND>(main->winId());
    }

    template <class T = QWidget>
    T* Find(const char* name) const {
        T* w = main->findChild<T*>(QString::fromUtf8(name));
        if (!w) throw std::runtime_error(std::string("no control ") + name);
        return w;
    }
    // A left click as the system delivers it, at a point of `w`.
    void NativeClick(QWidget* w, QPoint at) const {
        const QPoint p = w->mapTo(main.get(), at);
        const LPARAM where = MAKELPARAM(p.x(), p.y());
        PostMessageW(hwnd, WM_MOUSEMOVE, 0, where);
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageW(hwnd, WM_LBUTTONUP, 0, where);
    }
    void NativeClick(QWidget* w) const { NativeClick(w, w->rect().center()); }

    HWND hwnd = nullptr;
};

TEST_F(RealWindow, IsANativeWindowWithItsCaptionBorderAndSize) {
    EXPECT_EQ(FindWindowW(nullptr, kCaption), hwnd);
    wchar_t title[128] = {};
    GetWindowTextW(hwnd, title, 128);
    EXPECT_EQ(std::wstring(title), kCaption);

    RECT client{};
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    const QSize native(client.right - client.left, client.bottom - client.top);
    EXPECT_EQ(native, main->size());
    EXPECT_EQ(QString("%1x%2").arg(native.width()).arg(native.height()).toStdString(), Env("ROWSMITH_SIZE"))
        << "the Linux window's size";

    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border does not resize";
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
}

TEST_F(RealWindow, NativeClicksRunAPageAsTheCommandLineDoes) {
    const fs::path out = EnvPath("ROWSMITH_OUT");
    const auto expected = Files(EnvPath("ROWSMITH_EXPECTED"));
    ASSERT_FALSE(expected.empty());
    Find<QLineEdit>("edInputFile")->setText(qEnvironmentVariable("ROWSMITH_SHEET"));
    Find<QLineEdit>("edOutputPath")->setText(QString::fromStdWString(out.wstring()));

    auto* pages = Find<QTabWidget>("PageControl");
    QTabBar* tabs = pages->tabBar();
    NativeClick(tabs, tabs->tabRect(0).center());
    ASSERT_TRUE(WaitFor([&] { return pages->currentIndex() == 0; })) << "the click on the tab did not arrive";
    QPushButton* convert = Find<QPushButton>("sbConvert");
    ASSERT_TRUE(WaitFor([&] { return convert->isVisible(); }));
    ASSERT_EQ(std::to_string(GetACP()), Env("ROWSMITH_CODEPAGE")) << "the page the Linux side wrote";
    {
        // In the order of use: the fields, the tab, the button.
        std::ofstream places(EnvPath("ROWSMITH_PLACES"));
        auto place = [&](const char* name, QWidget* w, QPoint at) {
            const QPoint p = w->mapTo(main.get(), at);
            places << name << ' ' << p.x() << ' ' << p.y() << '\n';
        };
        for (const char* field : {"edInputFile", "edOutputPath"}) {
            QWidget* w = Find(field);
            place(field, w, w->rect().center());
        }
        place("tabConvertData", tabs, tabs->tabRect(0).center());
        place("sbConvert", convert, convert->rect().center());
    }
    NativeClick(convert);
    ASSERT_TRUE(WaitFor([&] { return Saved(out) >= expected.size(); })) << "the run wrote nothing";
    // A run on a thread of its own may still be saving.
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(Files(out), expected);
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Watches for the system's dialog boxes of this process, notes their titles and closes them.
class DialogWatch {
public:
    DialogWatch() : thread_([this] { Watch(); }) {}
    ~DialogWatch() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::wstring> Titles() {
        std::lock_guard<std::mutex> lock(mutex_);
        return titles_;
    }

private:
    void Watch() {
        while (!stop_) {
            EnumWindows(
                [](HWND w, LPARAM self) -> BOOL {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    wchar_t cls[64] = {};
                    GetClassNameW(w, cls, 64);
                    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::wstring(cls) == L"#32770") {
                        auto* watch = reinterpret_cast<DialogWatch*>(self);
                        // Read once it has been up a while: the caption may be set after it shows.
                        if (++watch->seen_[w] < 6) return TRUE;
                        wchar_t title[256] = {};
                        GetWindowTextW(w, title, 256);
                        std::lock_guard<std::mutex> lock(watch->mutex_);
                        watch->titles_.emplace_back(title);
                        PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::atomic<bool> stop_{false};
    std::map<HWND, int> seen_;  // times each dialog was seen, on the watching thread only
    std::mutex mutex_;
    std::vector<std::wstring> titles_;
    std::thread thread_;
};

TEST_F(RealWindow, TheSystemsFileDialogsOpen) {
    Find<QLineEdit>("edOutputPath")->setText(QStringLiteral("kept"));
    {
        DialogWatch watch;
        Find<QAbstractButton>("sbInput")->click();
        const auto titles = watch.Titles();
        ASSERT_FALSE(titles.empty()) << "no open-file dialog";
    }
    {
        DialogWatch watch;
        Find<QAbstractButton>("sbSelectDir")->click();
        const auto titles = watch.Titles();
        ASSERT_FALSE(titles.empty()) << "no folder chooser";
        // Wine's folder picker keeps a caption of its own; Windows shows the one given.
        EXPECT_EQ(titles.front(), UnderWine() ? L"Select Folder" : L"Choose an output folder");
    }
    // Both were cancelled: nothing changed.
    EXPECT_EQ(Find<QLineEdit>("edInputFile")->text().toStdString(), "");
    EXPECT_EQ(Find<QLineEdit>("edOutputPath")->text().toStdString(), "kept");
}

TEST_F(RealWindow, ScreenshotsOfEveryPage) {
    const fs::path shots = EnvPath("ROWSMITH_SHOTS");
    fs::create_directories(shots);
    auto* pages = Find<QTabWidget>("PageControl");
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        WaitFor([] { return false; }, 300);
        const QPixmap shot = main->screen()->grabWindow(0, main->frameGeometry().x(), main->frameGeometry().y(),
                                                        main->frameGeometry().width(), main->frameGeometry().height());
        const QString name =
            QString("%1-%2.png").arg(i + 1, 2, 10, QLatin1Char('0')).arg(pages->widget(i)->objectName());
        EXPECT_TRUE(shot.save(QString::fromStdWString((shots / name.toStdWString()).wstring()))) << name.toStdString();
    }
}

}  // namespace
