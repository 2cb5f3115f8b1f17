/*
 * Opens the music player on a thread of its own, so the caller need not wait for it. The thread
 * and the MusicStart share a State; the outcome is stored there under its lock, and a byte in the
 * pipe then makes Descriptor() readable.
 */
#include "desktop/music_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "base/exception.h"
#include "desktop/music_player.h"

namespace desktop {

struct MusicStart::State {
    ~State() {
        // The player goes before the descriptors, whichever side lets go last.
        player.reset();
        if (done[0] >= 0) close(done[0]);
        if (done[1] >= 0) close(done[1]);
    }
    std::mutex lock;
    std::unique_ptr<MusicPlayer> player;
    std::optional<std::string> failure;
    bool finished = false;
    bool abandoned = false;
    int done[2] = {-1, -1};
    std::thread starter;
};

MusicStart::MusicStart(const std::string& midiFile) : state_(std::make_shared<State>()) {
    if (pipe2(state_->done, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw vz::Exception("cannot wait for the music");
    }
    // The thread owns its copies of the pointer and the file name, as it may outlive the
    // MusicStart.
    state_->starter = std::thread([state = state_, midiFile] {
        std::unique_ptr<MusicPlayer> player;
        std::optional<std::string> failure;
        try {
            player = std::make_unique<MusicPlayer>(midiFile);
        } catch (const vz::Exception& e) {
            failure = e.what();
        }
        const std::lock_guard lock(state->lock);
        if (state->abandoned) return;  // the player, if any, stops as it goes
        state->player = std::move(player);
        state->failure = std::move(failure);
        state->finished = true;
        while (write(state->done[1], "", 1) < 0 && errno == EINTR) {
        }
    });
}

MusicStart::~MusicStart() {
    std::unique_lock lock(state_->lock);
    if (!state_->finished) {
        state_->abandoned = true;
        lock.unlock();
        // Not joined, since opening may still take long. The thread's own pointer keeps the State
        // alive until it sees abandoned.
        state_->starter.detach();
        return;
    }
    lock.unlock();
    state_->starter.join();
    state_->player.reset();
}

int MusicStart::Descriptor() const { return state_->done[0]; }

std::optional<std::string> MusicStart::TakeOutcome() {
    const std::lock_guard lock(state_->lock);
    char byte;
    // The pipe does not block, so this empties it and stops, and the descriptor is no longer
    // readable.
    while (read(state_->done[0], &byte, 1) > 0) {
    }
    std::optional<std::string> failure;
    // The swap hands a failure out once. Nothing returned means success or not finished yet, so
    // wait for the descriptor first.
    failure.swap(state_->failure);
    return failure;
}

}  // namespace desktop
