#pragma once
// The real window, driven through its controls, on a settings store of the test's own.
#include "WindowSupport.h"
#include "app/URowsmith.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs::test {

// Sends a drag and a drop of `urls` to `target`; returns whether the drop was taken.
inline bool DropOn(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.isEmpty() ? QString() : urls.front().toString());
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

class Window : public ::testing::Test {
public:
    FakeDialogs dialogs;
    // A settings store of the test's own, empty at the start.
    std::unique_ptr<TempDir> storeDir = std::make_unique<TempDir>();
    std::unique_ptr<QSettings> store = NewStore();
    std::unique_ptr<TMain> main = std::make_unique<TMain>(dialogs, *store);

    std::unique_ptr<QSettings> NewStore() const {
        return std::make_unique<QSettings>(QString::fromStdU16String(storeDir->File("settings.ini")),
                                           QSettings::IniFormat);
    }
    // The window closed and opened again on the same store.
    void Restart() {
        main.reset();
        main = std::make_unique<TMain>(dialogs, *store);
    }
    // A window as at the first start: an empty store.
    void FreshStart() {
        main.reset();
        store.reset();
        storeDir = std::make_unique<TempDir>();
        store = NewStore();
        main = std::make_unique<TMain>(dialogs, *store);
    }

    template <class T = QWidget>
    T* Find(const std::string& name) const {
        T* w = main->findChild<T*>(QString::fromStdString(name));
        if (!w) throw std::runtime_error("no control " + name);
        return w;
    }
    QWidget* Page(const std::string& name) const { return Find(name); }
    std::string Text(const std::string& name) const { return Find<QLineEdit>(name)->text().toStdString(); }
    void Type(const std::string& name, const std::string& text) const {
        Find<QLineEdit>(name)->setText(QString::fromStdString(text));
    }
    void Type(const std::string& name, const std::u16string& text) const {
        Find<QLineEdit>(name)->setText(QString::fromStdU16String(text));
    }
    // Clicks, and lets a run that the click started come to its end.
    void Click(const std::string& name) const {
        Find<QAbstractButton>(name)->click();
        WaitForRun();
    }
    void WaitForRun() const {
        ProcessEventsUntil([&] { return !main->Running(); });
        ASSERT_FALSE(main->Running()) << "the run did not end";
    }
    // Lets events run until done() holds, or two minutes pass: a loaded machine is slow, not stuck.
    template <typename Done>
    static void ProcessEventsUntil(Done&& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The label that names a field.
    std::string LabelOf(QWidget* field) const {
        for (QLabel* l : main->findChildren<QLabel*>())
            if (l->buddy() == field) return l->text().toStdString();
        return "(no label)";
    }
    void ExpectNoBoxes() const {
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
        EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    }
    // The focusable controls of a page in tab order, from `first`.
    std::vector<std::string> TabChain(QWidget* page, QWidget* first) const {
        std::vector<std::string> names;
        QWidget* w = first;
        do {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
                names.push_back(w->objectName().toStdString());
            w = w->nextInFocusChain();
        } while (w != first);
        return names;
    }
};


}  // namespace rs::test
