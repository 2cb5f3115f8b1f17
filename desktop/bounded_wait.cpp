/*
 * The caller and a worker thread share one heap-held outcome, which the worker fills under the
 * lock and the caller waits on; shared ownership keeps it alive for a worker that outlasts the
 * call.
 */
#include "desktop/bounded_wait.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace desktop {

bool FinishesWithin(std::chrono::milliseconds bound, std::function<void()> work) {
    struct Outcome {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread worker([outcome, work = std::move(work)] {
        // An exception leaving the thread's function would terminate the program, so it is carried
        // over.
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(outcome->Lock);
        outcome->Error = error;
        outcome->Finished = true;
        outcome->Done.notify_all();
    });
    std::unique_lock lock(outcome->Lock);
    // The predicate covers spurious wake-ups and work that finished before the wait began.
    if (!outcome->Done.wait_for(lock, bound, [&] { return outcome->Finished; })) {
        lock.unlock();
        worker.detach();
        return false;
    }
    lock.unlock();
    worker.join();
    if (outcome->Error) std::rethrow_exception(outcome->Error);
    return true;
}

}  // namespace desktop
