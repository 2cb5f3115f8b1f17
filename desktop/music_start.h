#pragma once

#include <memory>
#include <optional>
#include <string>

namespace desktop {

// The music started on a thread of its own, so that a sound server that is slow or never
// answers holds nothing else back: the scene runs meanwhile and the music joins when it can.
class MusicStart {
public:
    explicit MusicStart(const std::string& midiFile);
    // Stops the music. A start still waiting is left to itself; should it ever finish, the
    // music it made stops at once.
    ~MusicStart();
    MusicStart(const MusicStart&) = delete;
    MusicStart& operator=(const MusicStart&) = delete;

    // Readable once the start is over, until its outcome is taken.
    int Descriptor() const;
    // Once Descriptor() is readable: nothing when the music plays, else why it cannot.
    std::optional<std::string> TakeOutcome();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace desktop
