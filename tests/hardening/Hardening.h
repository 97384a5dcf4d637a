#pragma once
// What the hardening tests share: a recorder with a hook on each save, a file-size limit for a
// full disk, the sample sheets.
#include "support/TestSupport.h"

#include <functional>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif
#include <string>
#include <utility>
#include <vector>

namespace rs::test::hardening {

// Records like Recorder, and calls `onSaved` after each save is recorded.
struct HookRecorder : Recorder {
    std::function<void(const std::string& path)> onSaved;
    void Saved(const std::u16string& path) override {
        Recorder::Saved(path);
        if (onSaved) onSaved(saved.back());
    }
};

#ifndef _WIN32
// A file-size limit stands in for a full disk; with SIGXFSZ ignored the write fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    void (*old_)(int) = nullptr;
};
#endif

// A sample sheet of examples/, as bytes.
inline std::string Example(const std::string& path) {
    return ReadBytes(std::string(ROWSMITH_SOURCE_DIR) + "/examples/" + path);
}

}  // namespace rs::test::hardening
