// Saves that fail part-way: a full disk, a folder that goes away, something in the way of
// the target or of its temporary. The earlier file stays as it was, no temporary file is
// left, and the message names the target. These run as root in CI, so read-only folders
// (which root writes into anyway) are replaced by faults that hold for root too.
#ifndef _WIN32
#include "Hardening.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

namespace rs::test::hardening {
namespace {

namespace fs = std::filesystem;

// Unlike anything the generator writes, so a target that still holds it was not replaced. It is 18
// bytes long.
const std::string kEarlier = "earlier contents\r\n";

// "areas" writes Areas.ini, then Areas_Aliases.ini.
class SaveFault : public ::testing::Test {
protected:
    // Both targets exist before the run, so each test can tell a kept file from a replaced one.
    void SetUp() override {
        input = root.Write("provinces.csv", Example("areas/provinces.csv"));
        out = root.path() / "out";
        fs::create_directory(out);
        WriteBytes(out / "Areas.ini", kEarlier);
        WriteBytes(out / "Areas_Aliases.ini", kEarlier);
    }
    // Reads the input member at the time of the call, so a test can put another sheet there first.
    RunStatus RunAreas(Reporter& r) {
        return RunGenerator("areas", input, FromUtf8(out.string()), {{"rgAreaType", u"1"}}, r);
    }
    std::string Target(const std::string& name) const { return (out / name).string(); }
    std::string CannotCreate(const std::string& name, const std::string& reason) const {
        return "Cannot create file \"" + Target(name) + "\". " + reason;
    }
    // The iterator also returns names that start with a dot, so a leftover temporary file would
    // make the comparison fail. Its order is unspecified, hence the sort.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Holds for the provinces sheet from SetUp, not for a test that replaces the input.
    std::string Expected(const std::string& name) const { return Example("areas/expected/provinces/" + name); }

    TempDir root;
    std::u16string input;
    fs::path out;
};

TEST_F(SaveFault, FullDiskOnTheFirstFileKeepsBothEarlierFiles) {
    HookRecorder r;
    RunStatus status;
    {
        // The inner block lifts the limit before the checks; status is declared outside it so that
        // the result outlives the limit.
        FileSizeLimit limit(16);
        status = RunAreas(r);
    }
    EXPECT_TRUE(FailedWith(status, r, {CannotCreate("Areas.ini", "File too large")}));
    EXPECT_TRUE(r.saved.empty());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
    EXPECT_EQ(ReadBytes(out / "Areas.ini"), kEarlier);
    EXPECT_EQ(ReadBytes(out / "Areas_Aliases.ini"), kEarlier);
}

TEST_F(SaveFault, FullDiskOnTheSecondFileKeepsTheFirstAndTheEarlierSecond) {
    HookRecorder r;
    std::unique_ptr<FileSizeLimit> limit;
    // The hook runs once Areas.ini is saved, so the limit starts between the two files. A pointer
    // is used because the limit has to begin inside the callback and end after the run, at the
    // reset below.
    r.onSaved = [&](const std::string&) { limit = std::make_unique<FileSizeLimit>(16); };
    const RunStatus status = RunAreas(r);
    limit.reset();
    EXPECT_TRUE(FailedWith(status, r, {CannotCreate("Areas_Aliases.ini", "File too large")}));
    EXPECT_EQ(r.saved, std::vector<std::string>{Target("Areas.ini")});
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
    EXPECT_EQ(ReadBytes(out / "Areas.ini"), Expected("Areas.ini"));
    EXPECT_EQ(ReadBytes(out / "Areas_Aliases.ini"), kEarlier);
}

// A file written in several pieces that runs out of room after the first of them.
TEST_F(SaveFault, FullDiskPartWayThroughALargeFile) {
    std::string sheet = "UID;Region;Owner;Climate;Area;Theater\r\n";
    for (int i = 1; i <= 60000; ++i) {
        const std::string n = std::to_string(i);
        sheet += n + ";region" + n + ";FRA;Temperate;area" + n + ";West\r\n";
    }
    // Written before the limit is set: the rows from 10000 on take 48 bytes each, about 2.4
    // million bytes together, which is more than the 1,572,864 allowed below.
    input = root.Write("large.csv", sheet);
    HookRecorder r;
    RunStatus status;
    {
        FileSizeLimit limit(1536 * 1024);
        status = RunAreas(r);
    }
    EXPECT_TRUE(FailedWith(status, r, {CannotCreate("Areas.ini", "File too large")}));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
    EXPECT_EQ(ReadBytes(out / "Areas.ini"), kEarlier);
}

TEST_F(SaveFault, OutputFolderRemovedMidRun) {
    HookRecorder r;
    // Areas.ini is saved and reported first, then vanishes with the folder. The second save has to
    // fail instead of making the folder anew.
    r.onSaved = [&](const std::string&) { fs::remove_all(out); };
    EXPECT_TRUE(FailedWith(RunAreas(r), r, {CannotCreate("Areas_Aliases.ini", "No such file or directory")}));
    EXPECT_EQ(r.saved, std::vector<std::string>{Target("Areas.ini")});
    EXPECT_FALSE(fs::exists(out)) << "a save re-created the removed folder";
}

TEST_F(SaveFault, OutputFolderReplacedByAFileMidRun) {
    HookRecorder r;
    r.onSaved = [&](const std::string&) {
        fs::remove_all(out);
        // A plain file now stands at the folder's path, which changes the reason from a missing
        // path to "Not a directory".
        WriteBytes(out, kEarlier);
    };
    EXPECT_TRUE(FailedWith(RunAreas(r), r, {CannotCreate("Areas_Aliases.ini", "Not a directory")}));
    EXPECT_EQ(ReadBytes(out), kEarlier);
}

TEST_F(SaveFault, SomethingInTheWayOfTheTarget) {
    struct Case {
        const char* what;
        // Called with the earlier file already in place, so the folder case has to remove it
        // before it can create a folder of that name.
        std::function<void(const fs::path&)> block;  // given the target Areas_Aliases.ini
        const char* reason;
    };
    // A rename needs write permission on the folder, not on the file it replaces, so the refusal
    // of a read-only target has to come from the save's own look at that file.
    const Case cases[] = {
        {"a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "Is a directory"},
        {"a read-only file",
         [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(out / "Areas.ini", kEarlier);
        // The case before may have left a folder here, which cannot be opened for writing;
        // remove_all takes away either kind. Areas.ini is reset as well, since each pass replaces
        // it.
        fs::remove_all(out / "Areas_Aliases.ini");
        WriteBytes(out / "Areas_Aliases.ini", kEarlier);
        c.block(out / "Areas_Aliases.ini");
        HookRecorder r;
        EXPECT_TRUE(FailedWith(RunAreas(r), r, {CannotCreate("Areas_Aliases.ini", c.reason)}));
        EXPECT_EQ(Listing(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
        EXPECT_EQ(ReadBytes(out / "Areas.ini"), Expected("Areas.ini"));
        // In the folder case there are no contents to compare; the listing above shows that the
        // name is still there.
        if (fs::is_regular_file(out / "Areas_Aliases.ini")) {
            EXPECT_EQ(ReadBytes(out / "Areas_Aliases.ini"), kEarlier);
        }
        // The add option gives the owner's bits back and leaves the others as they are.
        fs::permissions(out / "Areas_Aliases.ini", fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST_F(SaveFault, OutputFolderThatIsAFile) {
    const fs::path file = root.path() / "plain-file";
    WriteBytes(file, kEarlier);
    HookRecorder r;
    EXPECT_EQ(RunGenerator("areas", input, FromUtf8(file.string()), {{"rgAreaType", u"1"}}, r), RunStatus::Failed);
    EXPECT_EQ(r.errors, std::vector<std::string>{"Cannot create file \"" + (file / "Areas.ini").string() +
                                                 "\". Not a directory"});
    EXPECT_EQ(ReadBytes(file), kEarlier);
}

TEST_F(SaveFault, ReadOnlyFolder) {
    // Read and execute stay, so the folder can still be listed and entered; creating or renaming
    // files in it is what the missing write bit forbids.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    // A real attempt decides, because a privileged process is not held by the mode bits. The
    // stream is a temporary that is closed before the probe is removed.
    if (std::ofstream(out / "probe")) {
        fs::remove(out / "probe");
        fs::permissions(out, fs::perms::owner_all);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }
    HookRecorder r;
    const RunStatus status = RunAreas(r);
    // Restored before the checks, so that a failed one does not leave a folder whose files cannot
    // be deleted.
    fs::permissions(out, fs::perms::owner_all);
    EXPECT_TRUE(FailedWith(status, r, {CannotCreate("Areas.ini", "Permission denied")}));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Areas.ini", "Areas_Aliases.ini"}));
    EXPECT_EQ(ReadBytes(out / "Areas.ini"), kEarlier);
}

// A real full disk: a small tmpfs, where the machine lets this process mount one.
TEST_F(SaveFault, FullTmpfs) {
    const fs::path mnt = root.path() / "small";
    fs::create_directory(mnt);
    if (::mount("rowsmith-test", mnt.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // A local object, so it unmounts on each way out of the test and before the fixture's
    // temporary folder, which holds the mount point, is destroyed.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mnt.string()};
    WriteBytes(mnt / "Areas.ini", kEarlier);
    {
        // Fill what is left, so the next write finds no room.
        std::ofstream fill(mnt / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The flush sends each block to the file system at once, so a lack of room ends the loop
        // at the block that meets it. At 64k, no more than sixteen blocks of 4096 bytes can fit.
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
        }
    }
    HookRecorder r;
    EXPECT_EQ(RunGenerator("areas", input, FromUtf8(mnt.string()), {{"rgAreaType", u"1"}}, r), RunStatus::Failed);
    EXPECT_EQ(r.errors, std::vector<std::string>{"Cannot create file \"" + (mnt / "Areas.ini").string() +
                                                 "\". No space left on device"});
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mnt)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The run stopped at the first file: there is no Areas_Aliases.ini, and no temporary file
    // beside the two names that were there before.
    EXPECT_EQ(names, (std::vector<std::string>{"Areas.ini", "filler"}));
    EXPECT_EQ(ReadBytes(mnt / "Areas.ini"), kEarlier);
}

}  // namespace
}  // namespace rs::test::hardening
#endif
