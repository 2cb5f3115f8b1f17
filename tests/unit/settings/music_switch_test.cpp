/*
 * Runs SwitchMusicOff against a backend held in memory and checks the raw bytes it leaves: Music
 * becomes the text "0", other values stay as they were, and the backend ends up closed whether the
 * write succeeds or throws.
 */
#include "settings/music_switch.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"
#include "settings/memory_backend.h"
#include "settings/settings_store.h"

namespace settings {
namespace {

const std::string kSectionPath = std::string(kStoreKey) + "\\" + kSection;

struct SwitchCase {
    const char* Name;
    bool MusicStored;  // Music=1 stored beforehand, beside another value
    bool SectionStored;
};

TEST(SwitchMusicOff, StoresMusicOffAsTextAndKeepsTheOtherValues) {
    const SwitchCase cases[] = {
        {"music on", true, true},
        {"no Music value", false, true},
        {"an empty store", false, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryBackend backend;
        // The length 2 takes in the literal's terminating NUL, so the stored data is the two bytes
        // '7' and 0; without the length the string would end at '7'.
        if (c.SectionStored)
            backend.Put(kSectionPath, "PNum", ValueType::Text, std::string("7", 2));
        if (c.MusicStored) backend.Put(kSectionPath, "Music", ValueType::Text, std::string("1", 2));
        SwitchMusicOff(backend);
        const auto music = backend.Stored(kSectionPath, "Music");
        ASSERT_TRUE(music);
        EXPECT_EQ(music->Type, ValueType::Text);
        EXPECT_EQ(music->Data, std::string("0", 2));  // with its NUL, as the registry holds text
        const auto pnum = backend.Stored(kSectionPath, "PNum");
        EXPECT_EQ(pnum.has_value(), c.SectionStored);
        if (pnum) {
            EXPECT_EQ(pnum->Data, std::string("7", 2));
        }
        // Music exists after the call in each case, overwritten or newly made, so the count is 2
        // beside PNum and 1 without it.
        EXPECT_EQ(backend.ValueNames(kSectionPath).size(), c.SectionStored ? 2u : 1u);
        EXPECT_FALSE(backend.IsOpen());
    }
}

TEST(SwitchMusicOff, AFailedWriteThrowsAndLeavesTheValue) {
    MemoryBackend refusingValue;
    refusingValue.Put(kSectionPath, "Music", ValueType::Text, std::string("1", 2));
    refusingValue.FailSet("Music");
    MemoryBackend refusingKey;
    refusingKey.FailKey(kStoreKey);
    // One backend refuses the value and the other the key above the section, so the first must
    // still hold its "1" and the second nothing.
    for (MemoryBackend* backend : {&refusingValue, &refusingKey}) {
        EXPECT_THROW(SwitchMusicOff(*backend), vz::Exception);
        EXPECT_FALSE(backend->IsOpen());
    }
    EXPECT_EQ(refusingValue.Stored(kSectionPath, "Music")->Data, std::string("1", 2));
    EXPECT_FALSE(refusingKey.Stored(kSectionPath, "Music"));
}

}  // namespace
}  // namespace settings
