#pragma once

#include <string>
#include <string_view>

namespace desktop {

// A lock one process of the user holds at a time: a file in the user's runtime folder
// (XDG_RUNTIME_DIR) held with flock. The kernel lets it go when its descriptor closes, so it
// goes with the process however that ends, a signal or a crash included. The file stays: one
// removed while another process opens it would let two hold "the" lock.
class RuntimeLock {
public:
    enum class Outcome {
        Held,           // this process has it
        HeldElsewhere,  // another process has it
        NoPlace,        // no runtime folder to be trusted (unset, relative, not the user's own)
    };

    // Tries once, without waiting, to take the lock called name (any text) in runtimeDir, the
    // value of XDG_RUNTIME_DIR (null when unset).
    RuntimeLock(const char* runtimeDir, std::string_view name);
    ~RuntimeLock();
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;

    Outcome Result() const { return outcome_; }
    // With NoPlace: why a runtime folder that was named could not hold the lock (one line to
    // tell, or to leave untold); empty when none was named.
    const std::string& Failure() const { return failure_; }

private:
    int descriptor_ = -1;
    Outcome outcome_ = Outcome::NoPlace;
    std::string failure_;
};

// The lock's file name for name: letters, digits and '-' kept, every other byte written as '_'
// and two hex digits, so that no name reaches outside the folder or shares a file with another;
// a very long name is cut and ends in a hash of the whole.
std::string RuntimeLockFileName(std::string_view name);

}  // namespace desktop
