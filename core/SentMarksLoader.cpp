#include "core/SentMarksLoader.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>

namespace pelmora {
namespace {

// The header field that most of the files carry (the first of those that tie); none without files.
std::optional<std::string> MostFilesIco(const std::vector<ListedExportFile>& listed) {
    std::vector<std::pair<std::string_view, size_t>> counts;  // few companies: a list will do
    for (const ListedExportFile& f : listed) {
        if (f.tooLarge || f.unreadable || f.icoField.empty())
            continue;
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == f.icoField; });
        if (it == counts.end())
            counts.emplace_back(f.icoField, 1);
        else
            ++it->second;
    }
    if (counts.empty())
        return std::nullopt;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return std::string(most->first);
}

const wchar_t* const kOutOfMemory = L"nedostatek pam\u011Bti";

}  // namespace

SentMarksLoader::~SentMarksLoader() {
    Stop();
}

void SentMarksLoader::Stop() {
    worker_.Cancel();
    Hand(std::nullopt);
    worker_.Wait();
    done_ = false;
}

void SentMarksLoader::Start(std::shared_ptr<ExportFileSource> source, size_t keyBytesBound) {
    // A reading started before is stopped, and its job and result are forgotten.
    Stop();
    job_ = {};
    handed_ = false;
    result_ = SentExports();
    worker_.Start([this, source = std::move(source), keyBytesBound,
                   job = job_.get_future()](const std::atomic<bool>& cancel) mutable {
        std::vector<ListedExportFile> listed;
        bool failed = false;
        std::wstring failedReason;
        try {
            listed = source->List(cancel);
        } catch (const std::bad_alloc&) {
            failed = true;
            failedReason = kOutOfMemory;
        } catch (...) {
            failed = true;
        }
        // The files are read while the list is still coming: for the company when it is already
        // known, else for the one that most files are of, as a rule the one that opens. Only that
        // company's keys are kept; for another, its files are read when it is known.
        std::optional<Job> j;
        bool taken = false;
        auto take = [&] {
            taken = true;
            try {
                j = job.get();
            } catch (...) {
                j.reset();
            }
        };
        if (job.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            take();
        std::optional<std::string> read;
        SentExports sent;
        auto readFor = [&](const std::string& icoField) {
            read = icoField;
            sent = SentExports();
            try {
                ReadSentFiles(*source, listed, icoField, cancel, keyBytesBound, sent);
                if (!sent.Unknown() && !cancel)
                    sent.PrepareMatching();
            } catch (const std::bad_alloc&) {
                sent.SetUnknown(kOutOfMemory);
            } catch (...) {
                sent.SetUnknown();
            }
        };
        if (!failed && !cancel && !(taken && !j)) {
            std::optional<std::string> likely;
            try {
                likely = taken ? std::optional<std::string>(j->icoField) : MostFilesIco(listed);
            } catch (...) {
            }
            if (likely)
                readFor(*likely);
        }
        if (!taken)
            take();
        if (!j || cancel)
            return;
        if (failed)
            sent.SetUnknown(failedReason);
        else if (read != j->icoField)
            readFor(j->icoField);
        try {
            if (!sent.Unknown() && !cancel)
                sent.MarkRecords(*j->records, j->locale, j->toAnsi);
        } catch (const std::bad_alloc&) {
            sent.SetUnknown(kOutOfMemory);
        } catch (...) {
            sent.SetUnknown();
        }
        if (cancel)
            return;
        result_ = std::move(sent);
        done_.store(true, std::memory_order_release);
        if (j->onDone) {
            try {
                j->onDone();
            } catch (...) {
            }
        }
    });
}

void SentMarksLoader::Hand(std::optional<Job> job) {
    if (handed_)
        return;
    handed_ = true;
    job_.set_value(std::move(job));
}

void SentMarksLoader::Match(const ReceivableRecords& records,
                            std::string icoField,
                            LocaleFormat locale,
                            AnsiConverter toAnsi,
                            std::function<void()> onDone) {
    Hand(Job{&records, std::move(icoField), std::move(locale), std::move(toAnsi), std::move(onDone)});
}

void SentMarksLoader::Abandon() {
    Hand(std::nullopt);
}

SentExports SentMarksLoader::Take() {
    Hand(std::nullopt);
    if (worker_.Wait()) {
        // The worker catches what its steps throw; anything else that left it makes the marks
        // unknown all the same.
        SentExports unknown;
        unknown.SetUnknown();
        return unknown;
    }
    return done_ ? std::move(result_) : SentExports{};
}

}  // namespace pelmora
