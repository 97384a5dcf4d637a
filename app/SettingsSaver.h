#pragma once
// The window's settings saved on a thread of their own.
#include <QSettings>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace rs {

// A save of the settings ends with a flush to the disk, which waits for everything else the
// system is writing there: seconds, while another program writes a lot. So the window hands its
// values over and goes on; they are written in the background, the latest over any not yet
// written, through a store of the same file and format.
class SettingsSaver {
public:
    using Values = std::vector<std::pair<QString, QVariant>>;
    explicit SettingsSaver(const QSettings& store);
    // Writes what it was given last, then ends.
    ~SettingsSaver();
    SettingsSaver(const SettingsSaver&) = delete;
    SettingsSaver& operator=(const SettingsSaver&) = delete;

    void Save(Values values);

private:
    void Run();

    const QString fileName_;
    const QSettings::Format format_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Values> pending_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace rs
