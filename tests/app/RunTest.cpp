// Runs on the worker thread: the window answers meanwhile, one run at a time, the status
// line says how a run ended, and the boxes of a run come in order while the run waits.
#include "StandIns.h"
#include "WindowFixture.h"
#include "text/Files.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QLockFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <thread>

using namespace rs;
using rs::test::Ansi;
using rs::test::TempDir;
using rs::test::Window;

namespace {

const std::string kSheet = "UID;Name;Type;Alias\n12;Paris;City;par\n";

constexpr int kRows = 1000000;
std::string MillionRows() {
    std::string sheet = "UID;Name;Type;Alias\n";
    sheet.reserve(static_cast<size_t>(kRows) * 24);
    for (int i = 1; i <= kRows; ++i)
        sheet += std::to_string(i) + ";Town" + std::to_string(i) + ";City;t" + std::to_string(i) + "\n";
    return sheet;
}

// While it lives, the dumps of short rows go to the given folder, not the machine's temporary one.
class DumpsInto {
public:
    explicit DumpsInto(const TempDir& dir) : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", dir.path().string().c_str());
    }
    DumpsInto(const DumpsInto&) = delete;
    DumpsInto& operator=(const DumpsInto&) = delete;
    ~DumpsInto() {
        if (had_) qputenv("TMPDIR", old_);
        else qunsetenv("TMPDIR");
    }

private:
    bool had_;
    QByteArray old_;
};

class Runs : public Window {
public:
    std::vector<QPushButton*> RunButtons() const {
        std::vector<QPushButton*> buttons;
        for (const PageSpec& page : Pages())
            for (const std::string& name : page.generators)
                if (const GeneratorSpec* g = FindGenerator(name)) buttons.push_back(Find<QPushButton>(g->button));
        return buttons;
    }
    bool AllRunButtonsEnabled(bool enabled) const {
        for (QPushButton* b : RunButtons())
            if (b->isEnabled() != enabled) return false;
        return true;
    }
    static bool BusyCursor() {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    }
    // The status line with its seconds as "X.X".
    std::string Status() const {
        static const std::regex seconds("[0-9]+\\.[0-9] s");
        return std::regex_replace(main->StatusText().toStdString(), seconds, "X.X s");
    }
};

TEST_F(Runs, TheWindowAnswersDuringARunOfAMillionRows) {
    TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", MillionRows()));
    Type("edOutputPath", dir.u16());
    Find<QAbstractButton>("ckOnlyAlias")->setChecked(true);  // one file, not a million

    // A timer that should tick every 10 ms; the longest wait between two ticks is how long
    // the window could not answer.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    int ticks = 0;
    bool disabled = true, busy = true, progress = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        ++ticks;
        if (!main->Running()) return;
        disabled &= AllRunButtonsEnabled(false);
        busy &= BusyCursor();
        progress |= main->StatusText().endsWith(QStringLiteral(" of 1000001 rows"));
    });
    clock.start();
    timer.start();
    Find<QAbstractButton>("sbConvert")->click();
    ASSERT_TRUE(main->Running());
    EXPECT_TRUE(main->StatusText().startsWith(QStringLiteral("Running Convert... ")))
        << main->StatusText().toStdString();
    WaitForRun();
    const qint64 runMs = clock.elapsed();
    timer.stop();

    std::printf("A run of %d rows: %lld ms; the event loop ticked %d times, its longest wait %lld ms\n", kRows,
                static_cast<long long>(runMs), ticks, static_cast<long long>(longest));
    RecordProperty("longest_wait_ms", static_cast<int>(longest));
    // A frozen window waits as long as the run; a busy machine may hold any window up a while.
    EXPECT_LT(longest, std::max<qint64>(250, runMs / 4)) << "the window stopped answering";
    // The loop ticked while the run went on, not only once after it; how often depends on the run's
    // length, which a faster program or a loaded machine changes.
    EXPECT_GE(ticks, 2);
    EXPECT_TRUE(disabled) << "every run button is disabled during a run";
    EXPECT_TRUE(busy);
    if (runMs > 1000) {
        EXPECT_TRUE(progress) << "rows walked are shown after half a second";
    }
    EXPECT_TRUE(AllRunButtonsEnabled(true));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Status(), "Wrote ini_Alias.ini to " + dir.path().string() + " in X.X s");
    ExpectNoBoxes();
    const std::string alias = dir.Read("ini_Alias.ini");
    EXPECT_EQ(std::count(alias.begin(), alias.end(), '\n'), kRows);
    EXPECT_EQ(alias.substr(0, 12), "$t1 = 1\r\n$t2");
}

// Pressing a button saves the window's settings, which ends with a flush to the disk; while the
// disk is busy that flush waits for all else the system writes there. Here the settings store is
// locked for a while instead, as another instance of the program saving its own would hold it:
// the run starts, goes on and ends meanwhile, and the settings are saved after.
TEST_F(Runs, ASettingsSaveThatWaitsHoldsNoRun) {
    TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", "UID;Name;Type;Alias\n1;Town1;City;t1\n"));
    Type("edOutputPath", dir.u16());
    Find<QAbstractButton>("ckOnlyAlias")->setChecked(true);
    QLockFile lock(QString::fromStdU16String(storeDir->File("settings.ini.lock")));
    ASSERT_TRUE(lock.lock());
    std::thread holder([&lock] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        lock.unlock();
    });
    QElapsedTimer clock;
    clock.start();
    Find<QAbstractButton>("sbConvert")->click();
    WaitForRun();
    const qint64 runMs = clock.elapsed();
    EXPECT_LT(runMs, 2500) << "the run waited for the settings";
    EXPECT_TRUE(dir.Exists("ini_Alias.ini"));
    holder.join();
    Restart();  // the window waits for its settings to be written before it closes
    EXPECT_EQ(Text("edInputFile"), ToUtf8(dir.File("sheet.csv")));
    ExpectNoBoxes();
}

TEST_F(Runs, AClickDuringARunStartsNothing) {
    TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", "a\n"));
    Type("edOutputPath", dir.u16());
    rs::test::gWeather2Runs = 0;
    rs::test::gHoldWeather2 = true;
    auto* run = Find<QPushButton>("btMakeWeather2");
    run->click();
    ASSERT_TRUE(main->Running());
    EXPECT_TRUE(AllRunButtonsEnabled(false));
    EXPECT_TRUE(BusyCursor());
    // Clicks on the same button and on another page's, by mouse and by code, while the run goes on.
    Find<QTabWidget>("PageControl")->setCurrentWidget(Page("tbWeather"));
    main->show();
    QTest::mouseClick(run, Qt::LeftButton);
    run->click();
    Find<QPushButton>("sbConvert")->click();
    // The worker starts the run when it gets to it; then any second run would have started too.
    ProcessEventsUntil([] { return rs::test::gWeather2Runs > 0; });
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(rs::test::gWeather2Runs, 1);
    EXPECT_FALSE(dir.Exists("ini_Alias.ini"));
    // Past half a second the rows walked show too (the frame's first report: none yet of the sheet's one).
    ProcessEventsUntil([&] { return Status().find(" of 1 rows") != std::string::npos; });
    EXPECT_EQ(Status(), "Running Make Script KTR - SAV and others... X.X s, 0 of 1 rows");

    rs::test::gHoldWeather2 = false;
    WaitForRun();
    EXPECT_EQ(rs::test::gWeather2Runs, 1) << "nothing was queued";
    EXPECT_TRUE(AllRunButtonsEnabled(true));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Click("btMakeWeather2");
    EXPECT_EQ(rs::test::gWeather2Runs, 2);
    ExpectNoBoxes();
}

TEST_F(Runs, ClosingTheWindowStopsTheRun) {
    TempDir dir;
    Type("edInputFile", dir.Write("sheet.csv", MillionRows()));
    Type("edOutputPath", dir.u16());
    Find<QAbstractButton>("ckOnlyAlias")->setChecked(true);
    Find<QPushButton>("sbConvert")->click();
    ASSERT_TRUE(main->Running());
    QElapsedTimer clock;
    clock.start();
    main->close();  // its temporary files go; the program would end here
    main.reset();   // stops the run at its next row and waits for it
    rs::files::ResumeAfterDiscard();
    std::printf("Closed during a run in %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"sheet.csv"});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(Runs, TheStatusLineSaysHowARunEnded) {
    TempDir dir, temp;
    const DumpsInto dumps(temp);
    const std::u16string sheet = dir.Write("sheet.csv", Ansi(kSheet));
    const std::u16string shortRows = dir.Write("short.csv", "A;B;C;D;E\n1;a;b;c\n");
    const std::string folder = dir.path().string();
    struct Case {
        const char* name;
        std::u16string input, output;
        std::string startLine, button;
        std::string status;
        bool openFolder;
    };
    const Case cases[] = {
        {"files", sheet, dir.u16(), "1", "sbConvert", "Wrote 2 files to " + folder + " in X.X s", true},
        {"one file", sheet, dir.u16(), "1", "btMakeWeather", "Wrote weather.txt to " + folder + " in X.X s", true},
        {"failed save", sheet, dir.File("missing"), "1", "sbConvert", "Failed: Exception in line 12;Paris;City;par",
         false},
        {"no input", u"", u"", "1", "sbConvert", "Failed: The file  was not found", false},
        {"error report", sheet, dir.u16(), "0", "sbConvert", "Failed: List index out of bounds (-1)", false},
        {"first line of the first box", shortRows, dir.u16(), "1", "sbConvert",
         "Failed: The line of index1 don't have 5 entries. Found: 4, and is not a comment file. Line ignored.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("edInputFile", c.input);
        Type("edOutputPath", c.output);
        Type("edStartLine", c.startLine);
        Click(c.button);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Find("btOpenFolder")->isVisibleTo(main.get()), c.openFolder);
        if (c.openFolder) {
            Click("btOpenFolder");
            EXPECT_EQ(dialogs.openedFolders.back(), folder);
        }
    }
}

TEST_F(Runs, TheBoxesOfAFailingRunComeInOrderWhileTheRunWaits) {
    TempDir dir, temp;
    std::optional<DumpsInto> dumpsInto(temp);
    Type("edInputFile", dir.Write("sheet.csv", "A;B;C;D;E\nx\n1;a;b;c\n2;a;b;c;d\n"));
    Type("edOutputPath", dir.u16());
    std::vector<std::vector<std::string>> dumpsSeen;
    dialogs.onBox = [&](const QString&) {
        dumpsSeen.push_back(temp.List());
        // The run waits while the box is open: no dump appears meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dumpsSeen.push_back(temp.List());
    };
    Click("sbConvert");
    dialogs.onBox = nullptr;
    dumpsInto.reset();

    const std::vector<std::string> dumps = temp.List();
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dump = (temp.path() / dumps.front()).string();
    EXPECT_EQ(dialogs.messages,
              (std::vector<std::string>{
                  "The line of index2 don't have 5 entries. Found: 4, and is not a comment file. Line ignored.\n\r"
                  "Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export "
                  "from Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last "
                  "data to be sure no invisible 'ghost' characters are there.)\n\nData: 1;a;b;c",
                  "The offending line has been saved in " + dump}));
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(dumpsSeen, (std::vector<std::vector<std::string>>{{}, {}, dumps, dumps}));
    EXPECT_TRUE(dialogs.boxesOnTheWindowsThread);
    // The run ended there: no alias file, no file of the later row.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"sheet.csv"});
    EXPECT_FALSE(main->Running());
}

}  // namespace
