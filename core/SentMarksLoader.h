#pragma once
// The sent marks found away from the user-interface thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/ExportFileReader.h"
#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"
#include "core/SentExports.h"
#include "core/Worker.h"

namespace pelmora {

// Finds the marks away from the user-interface thread, so that the list does not wait for them:
// the files are read while the host runs its statements, and matched once the list and the
// company's IČ are there. The result is taken on the user-interface thread when the worker says
// it is done. Destroying the loader stops the worker and waits for it.
class SentMarksLoader {
public:
    SentMarksLoader() = default;
    ~SentMarksLoader();
    SentMarksLoader(const SentMarksLoader&) = delete;
    SentMarksLoader& operator=(const SentMarksLoader&) = delete;

    // Starts reading the files of source (ReadSentFiles, with keyBytesBound), after stopping a
    // reading started before; Match follows. What listing them throws makes the marks unknown.
    void Start(std::shared_ptr<ExportFileSource> source, size_t keyBytesBound = kSentKeyBytesBound);
    // The list to mark and the company's header field. records must stay unchanged (apart from
    // ticks) while the worker runs. onDone runs on the worker when the marks are ready.
    void Match(const ReceivableRecords& records,
               std::string icoField,
               LocaleFormat locale,
               AnsiConverter toAnsi,
               std::function<void()> onDone);
    // No list comes: the worker ends without a result.
    void Abandon();
    // Tells the worker to stop and waits for it; nothing is taken afterwards.
    void Stop();
    bool Started() const { return worker_.Started(); }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Waits for the worker and gives its marks (empty when abandoned).
    SentExports Take();

private:
    struct Job {
        const ReceivableRecords* records = nullptr;
        std::string icoField;
        LocaleFormat locale;
        AnsiConverter toAnsi;
        std::function<void()> onDone;
    };
    void Hand(std::optional<Job> job);

    std::promise<std::optional<Job>> job_;
    bool handed_ = false;
    std::atomic<bool> done_{false};
    SentExports result_;
    Worker worker_;  // last: it goes first, with its work, while what the work uses still exists
};

}  // namespace pelmora
