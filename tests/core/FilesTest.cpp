#include "support/TestSupport.h"
#include "text/Failure.h"
#include "text/Files.h"

#include <gtest/gtest.h>

#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#endif

using namespace rs;
using rs::test::TempDir;

namespace {

TEST(Files, ExistenceIsForFilesOnly) {
    TempDir dir;
    dir.Write("a.csv", "x");
    EXPECT_TRUE(files::FileExists(dir.File("a.csv")));
    EXPECT_FALSE(files::FileExists(dir.File("b.csv")));
    EXPECT_FALSE(files::FileExists(dir.u16()));
    EXPECT_FALSE(files::FileExists(u""));
}

TEST(Files, JoinIsPlainConcatenation) {
#ifdef _WIN32
    EXPECT_EQ(files::Join(u"C:\\out", u"a.ini"), u"C:\\out\\a.ini");
    EXPECT_EQ(files::Join(u"C:\\out\\", u"a.ini"), u"C:\\out\\\\a.ini");
    EXPECT_EQ(files::Join(u"C:/out", u"a.ini"), u"C:/out\\a.ini");
#else
    EXPECT_EQ(files::Join(u"/out", u"a.ini"), u"/out/a.ini");
    EXPECT_EQ(files::Join(u"/out/", u"a.ini"), u"/out//a.ini");
#endif
}

TEST(Files, NonAsciiNamesKeepTheirCharacters) {
    TempDir dir;
    files::WriteAtomic(files::Join(dir.u16(), u"R\u00E9gions.inc"), "x");
#ifdef _WIN32
    // Through the wide-character API: the name as UTF-16, not as ANSI bytes.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / L"R\u00E9gions.inc"));
#else
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "R\xC3\xA9gions.inc"));  // UTF-8 on disk
#endif
    EXPECT_EQ(dir.List().size(), 1u);
}

TEST(Files, TempFileIsNewAndUnique) {
    const std::u16string a = files::WriteNewTempFile(u"Dump-", u".txt", "one");
    const std::u16string b = files::WriteNewTempFile(u"Dump-", u".txt", "two");
    EXPECT_NE(a, b);
    EXPECT_EQ(test::ReadBytes(files::ToPath(a)), "one");
    EXPECT_EQ(test::ReadBytes(files::ToPath(b)), "two");
    std::filesystem::remove(files::ToPath(a));
    std::filesystem::remove(files::ToPath(b));
}

// A large read is shared out among threads, a part each: the bytes come whole and in their
// places, a read that asks for more than is left stops where the file ends, and the next read
// goes on from there.
TEST(Files, LargeReadsComeWholeInTheirPlaces) {
    TempDir dir;
    std::string bytes((33 << 20) + 3, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251 + i / 65536);
    const std::u16string path = dir.Write("big.csv", bytes);
    struct Case {
        size_t first;  // what the first read asks for; the second asks for the rest and more
    };
    for (const Case& c : {Case{bytes.size() + 1}, Case{bytes.size()}, Case{(17 << 20) + 1}, Case{100}}) {
        SCOPED_TRACE(c.first);
        files::FileReader in(path);
        std::string got(bytes.size() + 64, '-');
        const size_t first = in.ReadFresh(got.data(), c.first);
        EXPECT_EQ(first, std::min(c.first, bytes.size()));
        const size_t second = in.ReadFresh(got.data() + first, got.size() - first);
        EXPECT_EQ(first + second, bytes.size());
        EXPECT_TRUE(got.compare(0, bytes.size(), bytes) == 0);
        EXPECT_EQ(in.ReadFresh(got.data(), got.size()), 0u);
    }
}

std::vector<std::string> gSteps;  // the save steps seen, each as its letter

void RecordStep(files::SaveStep step, std::u16string_view) {
    static const char letters[] = {'W', 'F', 'A', 'L', 'R'};  // Write, Flush, FlushAll, Link, Rename
    gSteps.emplace_back(1, letters[static_cast<int>(step)]);
}

struct StepRecording {
    StepRecording() {
        gSteps.clear();
        files::SetSaveObserver(RecordStep);
    }
    ~StepRecording() { files::SetSaveObserver(nullptr); }
};

// Each file's data is flushed before it replaces its target: one by one, or for a batch of
// many in one flush of the file system first.
TEST(Files, DataIsFlushedBeforeTheRename) {
#ifdef _WIN32
    const std::string one = "WFR", many = "WWWWWWFRFRFRFRFRFR";
#else
    const std::string one = "WFLR", many = "WWWWWWALRLRLRLRLRLR";
#endif
    struct Case {
        int files;
        std::string steps;
    };
    for (const Case& c : {Case{1, one}, Case{6, many}}) {
        SCOPED_TRACE(c.files);
        TempDir dir;
        std::vector<std::unique_ptr<files::AtomicFile>> open;
        std::vector<files::AtomicFile*> batch;
        StepRecording steps;
        for (int i = 0; i < c.files; ++i) {
            open.push_back(std::make_unique<files::AtomicFile>(dir.File(std::to_string(i) + ".ini")));
            open.back()->Write("data " + std::to_string(i));
            batch.push_back(open.back().get());
        }
        files::CommitAll(batch);
        std::string seen;
        for (const auto& s : gSteps) seen += s;
        EXPECT_EQ(seen, c.steps);
        for (int i = 0; i < c.files; ++i) EXPECT_EQ(dir.Read(std::to_string(i) + ".ini"), "data " + std::to_string(i));
        EXPECT_EQ(dir.List().size(), static_cast<size_t>(c.files));
    }
}

// A batch stops at its first failure: the files before it are in place, it and the later
// ones are dropped without a trace.
TEST(Files, BatchStopsAtItsFirstFailure) {
    TempDir dir;
    std::vector<std::unique_ptr<files::AtomicFile>> open;
    std::vector<files::AtomicFile*> batch;
    for (int i = 0; i < 6; ++i) {
        open.push_back(std::make_unique<files::AtomicFile>(dir.File(std::to_string(i) + ".ini")));
        open.back()->Write("new");
        batch.push_back(open.back().get());
    }
    std::filesystem::create_directory(dir.path() / "3.ini");  // in the way of the fourth rename
    EXPECT_THROW(files::CommitAll(batch), Failure);
    std::vector<bool> committed;
    for (const auto* f : batch) committed.push_back(f->Committed());
    EXPECT_EQ(committed, (std::vector<bool>{true, true, true, false, false, false}));
    open.clear();
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"0.ini", "1.ini", "2.ini", "3.ini"}));
    EXPECT_EQ(dir.Read("2.ini"), "new");
}

// Closing the window during a run: the run's temporary files go, and no later save of the
// run replaces anything or starts.
TEST(Files, DiscardedTemporariesLeaveNothing) {
    TempDir dir;
    dir.Write("t.ini", "old");
    files::UseNamedTemporaries(true);
    {
        files::AtomicFile f(dir.File("t.ini"));
        f.Write("new");
        EXPECT_EQ(dir.List().size(), 2u);
        files::DiscardTemporaries();
#ifndef _WIN32
        // (Windows shows a file deleted while open until it is closed.)
        EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
#endif
        EXPECT_THROW(f.Commit(), Failure);
        EXPECT_THROW(files::AtomicFile(dir.File("u.ini")), Failure);
    }
    files::ResumeAfterDiscard();
    files::UseNamedTemporaries(false);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
    EXPECT_EQ(dir.Read("t.ini"), "old");
}

#ifndef _WIN32
// Modes: a replaced file keeps its permission bits, a new file (or one that replaces a link)
// gets 0666 less the umask; a link at the target is replaced, not followed.
TEST(Files, ModesOfSavedFiles) {
    struct Case {
        const char* what;
        mode_t umask;
        int before;  // mode of an earlier regular file; -1: none; -2: a link to a 0600 file; -3: a dangling link
        mode_t after;
    };
    const Case cases[] = {
        {"new file", 022, -1, 0644},
        {"new file, private umask", 077, -1, 0600},
        {"new file, open umask", 0, -1, 0666},
        {"replaced private file", 022, 0600, 0600},
        {"replaced group-writable file", 022, 0664, 0664},
        {"replaced executable file", 077, 0755, 0755},
        {"link to a file", 022, -2, 0644},
        {"dangling link", 022, -3, 0644},
    };
    for (const bool named : {false, true}) {
        files::UseNamedTemporaries(named);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary file" : ""));
            TempDir dir;
            const std::filesystem::path target = dir.path() / "t.ini", other = dir.path() / "other.ini";
            if (c.before >= 0) {
                dir.Write("t.ini", "old");
                chmod(target.c_str(), static_cast<mode_t>(c.before));
            } else if (c.before == -2) {
                dir.Write("other.ini", "other");
                chmod(other.c_str(), 0600);
                std::filesystem::create_symlink(other, target);
            } else if (c.before == -3) {
                std::filesystem::create_symlink(dir.path() / "nowhere", target);
            }
            const mode_t old = ::umask(c.umask);
            files::WriteAtomic(dir.File("t.ini"), "new");
            ::umask(old);
            struct stat st {};
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, c.after);
            EXPECT_EQ(dir.Read("t.ini"), "new");
            if (c.before == -2) {
                EXPECT_EQ(dir.Read("other.ini"), "other");
                EXPECT_EQ(dir.List(), (std::vector<std::string>{"other.ini", "t.ini"}));
            } else {
                EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
            }
        }
    }
    files::UseNamedTemporaries(false);
}
#endif

#ifndef _WIN32
// What a killed save left of a target goes when that target is saved again; what a live save
// holds, what belongs to other files and what only looks alike stay.
TEST(Files, LeftoversOfKilledSavesAreRemoved) {
    TempDir dir;
    dir.Write("t.ini", "old");
    const std::vector<std::string> kept = {
        ".other.ini.abcdefghij.tmp",  // another file's
        ".t.ini.ABCDEFGHIJ.tmp",      // not a name a save makes
        ".t.ini.abcdefghi.tmp",      ".t.ini.abcdefghij.tmp.x", "t.ini.abcdefghij.tmp",
        ".t.ini.linkkkkkkk.tmp",  // a link, never followed
        ".t.ini.heldddddd0.tmp",  // held by a save in progress (another process's lock)
    };
    const std::vector<std::string> removed = {".t.ini.abcdefghij.tmp", ".t.ini.0123456789.tmp"};
    for (const auto& n : kept)
        if (n != ".t.ini.linkkkkkkk.tmp") dir.Write(n, "left");
    for (const auto& n : removed) dir.Write(n, "left");
    std::filesystem::create_symlink(dir.path() / ".t.ini.abcdefghij.tmp", dir.path() / ".t.ini.linkkkkkkk.tmp");
    // A lock of its own open file description, as another process's save holds it.
    const int held = ::open((dir.path() / ".t.ini.heldddddd0.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    files::RemoveLeftovers(std::vector<std::u16string>{dir.File("t.ini")});
    ::close(held);
    std::vector<std::string> expected = kept;
    expected.push_back("t.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.List(), expected);
    // The link's target went, the link stayed dangling.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / ".t.ini.linkkkkkkk.tmp"));

    // A save in progress holds its own temporary file, named or not.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        files::UseNamedTemporaries(named);
        files::AtomicFile f(dir.File("t.ini"));
        f.Write("new");
        files::RemoveLeftovers(std::vector<std::u16string>{dir.File("t.ini")});
        f.Commit();
        EXPECT_EQ(dir.Read("t.ini"), "new");
    }
    files::UseNamedTemporaries(false);
}
#endif

#ifndef _WIN32
// A large file is flushed to the disk while it is written. Its data arrives whole; a failure of
// one of those flushes fails its commit as a failure of the last flush would (the system may
// not report it twice); a large file dropped while being written leaves the old one alone.
TEST(Files, LargeFilesAreFlushedWhileWritten) {
    std::string piece(1 << 20, 'x');
    for (size_t i = 0; i < piece.size(); i += 4096) piece[i] = static_cast<char>('a' + i / 4096 % 26);
    constexpr int kPieces = 20;  // several flushes' worth
    struct Case {
        const char* name;
        int files;  // the first one large
        int failure;
        bool commit;
    };
    for (const Case& c : {Case{"alone", 1, 0, true}, Case{"in a batch", 6, 0, true}, Case{"alone, a flush fails", 1, EIO, true},
                          Case{"in a batch, a flush fails", 6, EIO, true}, Case{"dropped", 1, 0, false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> names;
        for (int i = 0; i < c.files; ++i) names.push_back(std::to_string(i) + ".ini");
        for (const std::string& n : names) dir.Write(n, "old");
        files::FailFlushesBehind(c.failure);
        std::string message;
        {
            std::vector<std::unique_ptr<files::AtomicFile>> open;
            std::vector<files::AtomicFile*> batch;
            for (int i = 0; i < c.files; ++i) {
                open.push_back(std::make_unique<files::AtomicFile>(dir.File(names[i])));
                if (i == 0)
                    for (int p = 0; p < kPieces; ++p) open.back()->Write(piece);
                else
                    open.back()->Write("new");
                batch.push_back(open.back().get());
            }
            try {
                if (c.commit) files::CommitAll(batch);
            } catch (const Failure& e) {
                message = e.what();
            }
        }
        files::FailFlushesBehind(0);
        const bool saved = c.commit && !c.failure;
        EXPECT_EQ(message, c.failure ? "Cannot create file \"" + dir.path().string() + "/0.ini\". Input/output error" : "");
        EXPECT_EQ(dir.List(), names);
        const std::string first = dir.Read("0.ini");
        EXPECT_EQ(first.size(), saved ? piece.size() * kPieces : 3);
        if (saved) {
            bool same = true;
            for (int p = 0; p < kPieces; ++p) same = same && first.compare(piece.size() * p, piece.size(), piece) == 0;
            EXPECT_TRUE(same);
        } else {
            EXPECT_EQ(first, "old");
        }
        for (int i = 1; i < c.files; ++i) EXPECT_EQ(dir.Read(names[i]), saved ? "new" : "old");
    }
}
#endif

#ifndef _WIN32
TEST(Files, ReadOnlyFolderFailsCleanly) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    dir.Write("t.ini", "old");
    chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(files::WriteAtomic(dir.File("t.ini"), "new"), Failure);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(dir.Read("t.ini"), "old");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
}
#else
// A folder's read-only flag does not stop file creation on Windows; a target held open
// without sharing makes the final rename fail instead.
TEST(Files, TargetInUseFailsCleanly) {
    TempDir dir;
    const std::u16string target = dir.Write("t.ini", "old");
    const std::wstring w(target.begin(), target.end());
    HANDLE h = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_THROW(files::WriteAtomic(target, "new"), Failure);
    CloseHandle(h);
    EXPECT_EQ(dir.Read("t.ini"), "old");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"t.ini"});
}
#endif

}  // namespace
