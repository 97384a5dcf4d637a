#pragma once
// What a generator's run may do: stream its outputs, save early, show a message.
#include "core/Reporter.h"
#include "text/Files.h"
#include "text/OutputWriter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class RunContext {
public:
    RunContext(std::u16string outputFolder, Reporter& reporter);
    ~RunContext();
    // Shows a message once the files saved before it are in place.
    void Message(const std::u16string& text);
    // Output folder + separator + name: the one save path of every run.
    std::u16string PathOf(std::u16string_view name) const;
    void CommitSaves();
    // An output whose lines are written as the walk makes them; the frame commits the streamed
    // outputs after the walk, in the order they were opened. With onlyWithLines an output that
    // got no line is not written at all (an earlier file of that name stays).
    OutputWriter& Stream(std::u16string_view name, bool onlyWithLines = false);
    // A stream named from the sheet. The name must be plain, which the generator checks after its
    // walk (RequirePlainFileName), as when the file was saved after it; until then the lines of a
    // name that is not go to `fallback`, a file the failing run never commits, so nothing is made
    // outside the output folder.
    OutputWriter& StreamNamedBySheet(const std::u16string& name, std::u16string_view fallback);
    // A writer of the run's own (not a stream) saved now, in the batch. The batch's files replace
    // their targets at the latest on CommitSaves; for runs that save thousands of files, one
    // flush for a whole batch.
    void SaveInBatch(OutputWriter& lines);
    void CommitStreams();

private:
    void Saved(const std::u16string& target);
    std::u16string folder_;
    Reporter& reporter_;
    std::vector<std::unique_ptr<files::AtomicFile>> batch_;
    struct Streamed {
        std::unique_ptr<OutputWriter> writer;
        bool onlyWithLines;
    };
    std::vector<Streamed> streams_;
    size_t batchFiles_;
    std::vector<std::u16string> saved_;  // whose leftovers go when the run ends
};

// A generator's walk calls this with the list index it has reached; the frame passes it on, now and
// then, to the run's Reporter as Progress. Outside a run of the frame it does nothing.
void WalkedRows(long long index);

}  // namespace rs
