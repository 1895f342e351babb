#pragma once
// Work on a thread of its own. Every thread of the program is one of these: whatever the work
// throws stays on its thread (where it would end the program) and is handed to whoever waits for
// the work, and a worker that goes away asks its work to stop and waits for it.
//     pelmora::Worker worker;
//     worker.Start([&](const std::atomic<bool>& cancel) { ... });
//     ...
//     worker.Join();  // waits, and throws here what the work threw
#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace pelmora {

class Worker {
public:
    Worker() = default;
    // Stop: the work is asked to stop and waited for; what it threw is dropped.
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs work(cancel) on a new thread, once the work started before has ended (it is asked to
    // stop first, and what it threw is dropped). The cancel flag starts false. When the system
    // gives no thread, std::system_error leaves here and nothing runs.
    template <class Work>
    void Start(Work work) {
        Stop();
        cancel_.store(false);
        error_ = nullptr;
        thread_ = std::thread([this, work = std::move(work)]() mutable {
            try {
                work(static_cast<const std::atomic<bool>&>(cancel_));
            } catch (...) {
                error_ = std::current_exception();
            }
        });
    }

    // Asks the work to stop: its cancel flag turns true, and the work looks at it when it can.
    void Cancel() noexcept { cancel_.store(true); }
    bool Cancelled() const noexcept { return cancel_.load(); }
    // Whether work was started and not yet waited for.
    bool Started() const noexcept { return thread_.joinable(); }

    // Waits for the work to end and gives what it threw, once; nullptr when it ended without an
    // exception or nothing was started.
    std::exception_ptr Wait() noexcept;
    // Waits for the work to end and throws here what it threw.
    void Join() {
        if (std::exception_ptr error = Wait())
            std::rethrow_exception(error);
    }
    // Cancel, then Wait; what the work threw is dropped.
    void Stop() noexcept {
        Cancel();
        Wait();
    }

private:
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::exception_ptr error_;  // written by the work's thread, read after it has ended
};

inline std::exception_ptr Worker::Wait() noexcept {
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The work waits for itself (from a callback of its own): it can't; it ends by itself.
            thread_.detach();
            return nullptr;
        }
        try {
            thread_.join();
        } catch (...) {
            return std::current_exception();
        }
    }
    return std::exchange(error_, nullptr);
}

}  // namespace pelmora
