#include "OutputWriter.h"

#include "Failure.h"
#include "Simd.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace rs {

namespace {
// What the buffer holds before it goes to the file.
constexpr size_t kPiece = size_t(1) << 20, kMemoryPiece = size_t(64) << 10;

std::atomic<long long> gMaxLines{50000000};
}  // namespace

void OutputWriter::SetMaxLines(long long n) { gMaxLines = n; }
long long OutputWriter::MaxLines() { return gMaxLines; }

OutputWriter::OutputWriter(InTempFolder name) : OutputWriter(std::u16string()) {
    tempName_ = std::move(name);
    limit_ = std::numeric_limits<long long>::max();
}

OutputWriter::OutputWriter(InMemory) : OutputWriter(std::u16string()) {
    inMemory_ = true;
    limit_ = std::numeric_limits<long long>::max();
}

OutputWriter::OutputWriter(std::u16string path) : path_(std::move(path)), limit_(MaxLines()) {
    try {
        codec_.emplace(codepage::Ansi());
        asciiSame_ = codec_->AsciiSame();
        maxBytes_ = codec_->MaxBytes(1);
    } catch (...) {
        failure_ = std::current_exception();
    }
}

char* OutputWriter::Room(size_t n) {
    if (size_ - used_ >= n) return buf_.get() + used_;
    Flush();
    if (size_ < n || !buf_) {
        // In memory, what the buffer holds is copied on at once: a small one stays in the cache.
        size_ = std::max(n, inMemory_ ? kMemoryPiece : kPiece);
        buf_.reset(new char[size_]);
    }
    return buf_.get();
}

void OutputWriter::Flush() {
    if (used_ == 0) return;
    const std::string_view bytes(buf_.get(), used_);
    used_ = 0;
    if (failure_) return;  // the run fails at TakeFile; the lines are only counted
    if (inMemory_) {
        memory_.append(bytes);
        return;
    }
    try {
        if (tempName_) {
            if (!tempFile_) tempFile_ = std::make_unique<files::NewTempFile>(tempName_->stem, tempName_->ext);
            tempFile_->Write(bytes);
        } else {
            if (!file_) file_ = std::make_unique<files::AtomicFile>(path_);
            file_->Write(bytes);
        }
    } catch (...) {
        failure_ = std::current_exception();
        file_.reset();
        tempFile_.reset();
    }
}

void OutputWriter::Encode(std::initializer_list<std::u16string_view> parts, bool notAscii) {
    if (count_ >= limit_) ThrowOutputTooLarge(limit_);
    ++count_;
    if (!codec_) return;
    size_t units = 0;
    for (const auto p : parts) units += p.size();
    char* const start = Room(units * maxBytes_ + 2 + simd::kNarrowSlack);
    char* out = asciiSame_ && !notAscii ? simd::NarrowJoined(parts.begin(), parts.size(), start) : nullptr;
    if (!out) {
        out = start;
        for (auto p = parts.begin(); p != parts.end() && out; ++p) out = codec_->EncodeExact(*p, out);
    }
    if (!out) {
        // Saving writes a character the page lacks as "?"; the line whole, so that a surrogate
        // pair split between two parts is still one character.
        joined_.clear();
        for (const auto p : parts) joined_.append(p);
        lossy_.clear();
        codec_->EncodeAppend(joined_, lossy_);
        out = std::copy(lossy_.begin(), lossy_.end(), start);
    }
    *out++ = '\r';
    *out++ = '\n';
    used_ += static_cast<size_t>(out - start);
}

void OutputWriter::AddLines(std::string_view ascii, long long lines) {
    if (asciiSame_ && Fits(lines)) return AddEncoded(ascii, lines);
    // Near the cap, or in a page that does not write ASCII as its bytes: a line at a time.
    std::u16string line;
    for (size_t at = 0; at < ascii.size();) {
        const size_t end = std::min(ascii.find("\r\n", at), ascii.size());
        const std::string_view l = ascii.substr(at, end - at);
        line.assign(l.begin(), l.end());
        Add(line);
        at = end + 2;
    }
}

void OutputWriter::AddEncoded(std::string_view bytes, long long lines) {
    if (!Fits(lines)) ThrowOutputTooLarge(limit_);
    std::copy(bytes.begin(), bytes.end(), Room(bytes.size()));
    used_ += bytes.size();
    count_ += lines;
}

std::string OutputWriter::TakeBytes(std::string reuse) {
    Flush();
    reuse.clear();
    return std::exchange(memory_, std::move(reuse));
}

void OutputWriter::DropBytes() {
    used_ = 0;
    memory_.clear();
}

void OutputWriter::Empty() {
    DropBytes();
    count_ = 0;
}

void OutputWriter::Restart(std::u16string path) {
    path_ = std::move(path);
    used_ = 0;
    count_ = 0;
    limit_ = MaxLines();
    file_.reset();
    if (codec_) failure_ = nullptr;  // a page that cannot be converted stays so
}

std::unique_ptr<files::AtomicFile> OutputWriter::TakeFile() {
    Flush();
    if (count_ > MaxLines()) ThrowOutputTooLarge(MaxLines());
    if (failure_) std::rethrow_exception(failure_);
    if (!file_) file_ = std::make_unique<files::AtomicFile>(path_);  // an empty output is an empty file
    return std::move(file_);
}

std::u16string OutputWriter::CloseTempFile() {
    Flush();
    if (failure_) std::rethrow_exception(failure_);
    if (!tempFile_) tempFile_ = std::make_unique<files::NewTempFile>(tempName_->stem, tempName_->ext);
    const std::unique_ptr<files::NewTempFile> f = std::move(tempFile_);
    return f->Close();
}

}  // namespace rs
