/*
 * Passes settings from the caller to one background thread through a single slot guarded by
 * mutex_. Save overwrites whatever still waits there, and Run empties the slot before it writes.
 */
#include "SettingsSaver.h"

#include "text/Parts.h"

namespace rs {

SettingsSaver::SettingsSaver(const QSettings& store)
    : fileName_(store.fileName()), format_(store.format()), thread_(SideThread([this] { Run(); })) {}

SettingsSaver::~SettingsSaver() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SettingsSaver::Save(Values values) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(values);
    }
    wake_.notify_one();
}

void SettingsSaver::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stop_; });
        // A waiting set wins over stop_, so the thread ends only with the slot empty.
        if (!pending_) return;
        const Values values = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        {
            // Stores of one file in different threads are safe, and share what they read.
            QSettings store(fileName_, format_);
            for (const auto& [key, value] : values) store.setValue(key, value);
            store.sync();
        }
        lock.lock();
    }
}

}  // namespace rs
