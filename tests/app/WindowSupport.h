#pragma once
// Test support for the window: dialogs that tests answer, and the running application.
#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace rs::test {

// Answers the window's dialogs from queues and records every box it would show.
struct FakeDialogs : Dialogs {
    struct OpenCall {
        std::string filter, fileName;
    };
    struct FolderCall {
        std::string caption, root;
    };
    std::deque<QString> files;     // answers of the open-file dialog; "" is a cancel
    std::deque<QString> folders;   // answers of the folder chooser; "" is a cancel
    std::function<void()> onOpen;  // runs before the open-file dialog answers (may throw)
    std::vector<OpenCall> opens;
    std::vector<FolderCall> folderCalls;
    std::vector<std::string> messages;  // UTF-8
    std::vector<std::string> errors;
    std::vector<std::string> openedFolders;
    std::function<void(const QString&)> onBox;  // runs as a box is shown, before it is answered
    bool boxesOnTheWindowsThread = true;

    QString OpenFile(QWidget*, const QString& qtFilter, const QString& fileName) override {
        opens.push_back({qtFilter.toStdString(), fileName.toStdString()});
        if (onOpen) onOpen();
        if (files.empty()) {
            ADD_FAILURE() << "open-file dialog shown without an answer";
            return {};
        }
        QString answer = files.front();
        files.pop_front();
        return answer;
    }
    QString ChooseFolder(QWidget*, const QString& caption, const QString& root) override {
        folderCalls.push_back({caption.toStdString(), root.toStdString()});
        if (folders.empty()) {
            ADD_FAILURE() << "folder chooser shown without an answer";
            return {};
        }
        QString answer = folders.front();
        folders.pop_front();
        return answer;
    }
    void Message(QWidget*, const QString& text) override { Box(messages, text); }
    void Error(QWidget*, const QString& text) override { Box(errors, text); }
    void OpenFolder(QWidget*, const QString& folder) override { openedFolders.push_back(folder.toStdString()); }

    void Box(std::vector<std::string>& into, const QString& text) {
        boxesOnTheWindowsThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        into.push_back(text.toStdString());
        if (onBox) onBox(text);
    }
};

// Where the tests leave screenshots for a person to look at.
std::string ShotsDir();

}  // namespace rs::test
