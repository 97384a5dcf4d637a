// The splitter's "Exception in line" says why on its second line, on each of its roads.
#ifndef _WIN32
#include "Hardening.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace rs::test::hardening {
namespace {

namespace fs = std::filesystem;

// TMPDIR for a while.
class ScopedTmpdir {
public:
    // The old value is copied into a string before setenv runs, because the pointer that getenv
    // returns may no longer hold once the variable is changed.
    explicit ScopedTmpdir(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    // A variable that was not set before is removed again, not left as an empty string; the
    // optional keeps those two states apart.
    ~ScopedTmpdir() {
        if (old_) setenv("TMPDIR", old_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::optional<std::string> old_;
};

// Reported for the row "1;x" under the header "A;B;C": two cells where three are expected. Both
// dump cases expect it ahead of the exception's own message.
const std::string kShortRow =
    "The line of index1 don't have 3 entries. Found: 2, and is not a comment file. Line ignored.\n\r"
    "Possible errors: (1) Semi-colon inserted. (2) Empty cells (without NULL). (3) Erroneous CSV export from "
    "Excel (which insert ;;;;; wrongly: select and delete 50+ empty line/columns after your last data to be "
    "sure no invisible 'ghost' characters are there.)\n\nData: 1;x";

TEST(ReasonLines, EachRoadOfTheSplitterSaysWhy) {
    using Messages = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string sheet;
        // The void pointer lets guards of different types share one signature, and the right
        // destructor still runs because the deleter is fixed when the pointer is made. An empty
        // pointer means there is nothing to undo.
        std::function<std::shared_ptr<void>(const fs::path& out)> fault;  // undone when the result goes
        // Built per run, since some texts quote a path under the temporary folder.
        std::function<Messages(const fs::path& out)> messages;
        // Listed in sorted order, as the names found are sorted before the comparison.
        std::vector<std::string> left;  // files in the output folder afterwards
    };
    const Case cases[] = {
        {"full disk",
         "A;B\n1;x\n2;y\n",
         [](const fs::path&) { return std::make_shared<FileSizeLimit>(8); },
         [](const fs::path& out) {
             // The first row already fails at 8 bytes and the run ends there: one message, and no
             // 2.ini afterwards.
             return Messages{"Exception in line 1;x\nCannot create file \"" + (out / "1.ini").string() +
                             "\". File too large"};
         },
         {}},
        {"a folder at the alias file's path",
         "A;B\n1;x\n2;y;;\nnote\n",
         [](const fs::path& out) {
             // Rows 1 and 2 have their files by the time this folder gets in the way, so the
             // failure is reported against "note". The folder itself is the ini_Alias.ini among
             // the names left.
             fs::create_directory(out / "ini_Alias.ini");
             return std::shared_ptr<void>();
         },
         [](const fs::path& out) {
             return Messages{"Exception in line note\nCannot create file \"" + (out / "ini_Alias.ini").string() +
                             "\". Is a directory"};
         },
         {"1.ini", "2.ini", "ini_Alias.ini"}},
        {"a temporary folder that does not exist for the dump",
         "A;B;C\n1;x\n",
         [](const fs::path& out) { return std::make_shared<ScopedTmpdir>((out / "no-such-folder").string()); },
         [](const fs::path&) {
             return Messages{kShortRow, "Exception in line 1;x\nNo such file or directory"};
         },
         {}},
        {"a dump that does not fit the disk: it is removed",
         "A;B;C\n1;x\n",
         [](const fs::path& out) {
             // Members are destroyed in reverse order, so the size limit is lifted before TMPDIR
             // is put back. With TMPDIR set to the output folder, a dump left behind would show up
             // in the listing.
             struct Both {
                 explicit Both(const fs::path& tmp) : dir(tmp.string()), limit(8) {}
                 ScopedTmpdir dir;
                 FileSizeLimit limit;
             };
             return std::make_shared<Both>(out);
         },
         [](const fs::path&) {
             return Messages{kShortRow, "Exception in line 1;x\nFile too large"};
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::u16string input = root.Write("in.csv", c.sheet);
        const fs::path out = root.path() / "out";
        fs::create_directory(out);
        Recorder r;
        RunStatus status;
        {
            // Lives for the run alone, so that the limit or the changed TMPDIR is gone before the
            // results are checked.
            const auto fault = c.fault(out);
            status = RunGenerator("convert", input, FromUtf8(out.string()), {{"edIndexName", u"1"}}, r);
        }
        EXPECT_TRUE(FailedWith(status, r, {}, c.messages(out)));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.left);
    }
}

}  // namespace
}  // namespace rs::test::hardening
#endif
