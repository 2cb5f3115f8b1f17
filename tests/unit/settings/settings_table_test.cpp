/*
 * Exercises the reading and writing of SaverSettings, row by row through the settings table, over
 * a backend held in memory. The tests seed raw values with Put or write through a SettingsStore,
 * then compare either the struct or the stored texts. Table order matters throughout: positions 7,
 * 10 and 12 of StoredTexts are Wood, Music and LBack, and a failure at one row separates the rows
 * already handled from those after it. Scale stands apart, being read with the others but not
 * written with them.
 */
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "settings/memory_backend.h"

namespace settings {
namespace {

const std::string kSectionPath = std::string(kStoreKey) + "\\" + kSection;

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// The seventeen stored texts in table order; "(missing)" for a value not stored.
NamedTexts StoredTexts(const MemoryBackend& backend) {
    NamedTexts texts;
    for (const SettingRow& row : SettingsTable()) {
        const auto stored = backend.Stored(kSectionPath, std::string(row.Name));
        // Stored text may carry a terminating NUL, which is cut here: "10" plus NUL gives "10".
        // Without a NUL, find returns npos and substr keeps the whole text.
        texts.emplace_back(row.Name,
                           stored ? stored->Data.substr(0, stored->Data.find('\0')) : "(missing)");
    }
    return texts;
}

// Each of the seventeen values differs from its default (BSpeed 20 against 3, Desktop false
// against true), so a row that is skipped on writing or falls back to its default on reading shows
// up in a comparison. Scale is not set here.
SaverSettings CustomSettings() {
    SaverSettings s;
    s.BSpeed = 20;
    s.PNum = 30;
    s.KNum = 1;
    s.WNum = -4;
    s.Desktop = false;
    s.Fills = true;
    s.Bitmap = true;
    s.Wood = false;
    s.Kumo = false;
    s.Bigplane = false;
    s.Music = true;
    s.LMusic = "C:\\音楽\\曲.mid";
    s.LBack = 0x00ABCDEF;
    s.LBitmap = "C:\\tile.bmp";
    s.LKumo = "C:\\kumo.bmp";
    s.LWood = "C:\\wood.bmp";
    s.LBplane = "C:\\bplane.bmp";
    return s;
}

TEST(SettingsTable, FreshStoreReadsEveryDefault) {
    MemoryBackend backend;
    SettingsStore store(backend);
    const SaverSettings s = ReadAllSettings(store);
    EXPECT_EQ(s.BSpeed, 3);
    EXPECT_EQ(s.PNum, 10);
    EXPECT_EQ(s.KNum, 10);
    EXPECT_EQ(s.WNum, 30);
    EXPECT_TRUE(s.Desktop);
    EXPECT_FALSE(s.Fills);
    EXPECT_FALSE(s.Bitmap);
    EXPECT_TRUE(s.Wood);
    EXPECT_TRUE(s.Kumo);
    EXPECT_TRUE(s.Bigplane);
    EXPECT_FALSE(s.Music);
    EXPECT_EQ(s.LBack, 16776960u);
    for (const std::string* path : {&s.LMusic, &s.LBitmap, &s.LKumo, &s.LWood, &s.LBplane}) {
        EXPECT_EQ(*path, "");
    }
    // Reading leaves the outer key in place but must not create the section below it.
    EXPECT_TRUE(backend.KeyExists(kStoreKey));
    EXPECT_FALSE(backend.KeyExists(kSectionPath));
}

TEST(SettingsTable, ConfirmingAFreshStoreWritesTheDefaultTexts) {
    MemoryBackend backend;
    SettingsStore store(backend);
    // The read stores no values, so every text compared below comes from this write.
    WriteAllSettings(store, ReadAllSettings(store));
    const NamedTexts expected = {
        {"BSpeed", "3"}, {"PNum", "10"},  {"KNum", "10"},        {"WNum", "30"},  {"Desktop", "1"},
        {"Fills", "0"},  {"Bitmap", "0"}, {"Wood", "1"},         {"Kumo", "1"},   {"Bigplane", "1"},
        {"Music", "0"},  {"LMusic", ""},  {"LBack", "16776960"}, {"LBitmap", ""}, {"LKumo", ""},
        {"LWood", ""},   {"LBplane", ""},
    };
    EXPECT_EQ(StoredTexts(backend), expected);
    EXPECT_EQ(DefaultSettings().LBack, 16776960u);
}

TEST(SettingsTable, WrittenSettingsReadBack) {
    MemoryBackend backend;
    SettingsStore store(backend);
    WriteAllSettings(store, CustomSettings());
    const SaverSettings read = ReadAllSettings(store);
    const SaverSettings expected = CustomSettings();
    // Row 12 is LBack, and a colour is stored as a decimal number: 0x00ABCDEF is 11259375.
    EXPECT_EQ(StoredTexts(backend)[12].second, "11259375");
    for (const SettingRow& row : SettingsTable()) {
        SCOPED_TRACE(row.Name);
        // Member is a variant of pointers to members of different types; the generic lambda
        // compares each field in its own type, so a row added to the table is covered without a
        // change here.
        std::visit([&](auto member) { EXPECT_EQ(read.*member, expected.*member); }, row.Member);
    }
}

TEST(SettingsTable, MusicOffChangesNothingElse) {
    MemoryBackend backend;
    SettingsStore store(backend);
    WriteAllSettings(store, CustomSettings());
    NamedTexts expected = StoredTexts(backend);
    expected[10].second = std::string("0");
    // Only Music is set on this struct. WriteSetting must take just the member of the row it is
    // given, or this struct's other fields would replace the custom values stored above.
    SaverSettings musicOff;
    musicOff.Music = false;
    WriteSetting(store, FindSetting("Music"), musicOff);
    EXPECT_EQ(StoredTexts(backend), expected);
}

TEST(SettingsTable, ReadingStopsAtTheFirstFailure) {
    MemoryBackend backend;
    backend.Put(kSectionPath, "PNum", ValueType::Text, "20");
    // Kumo is row 8, so PNum (row 1) and Wood (row 7) are read before the failure and Bigplane
    // (row 9) is not. The explicit length 4 keeps the zero bytes, at which the string would
    // otherwise end.
    backend.Put(kSectionPath, "Kumo", ValueType::Other, std::string("\x01\0\0\0", 4));
    SettingsStore store(backend);
    try {
        ReadAllSettings(store);
        ADD_FAILURE() << "no error";
    } catch (const vz::Exception& error) {
        EXPECT_EQ(error.Message(), "'Kumo' のﾃﾞｰﾀ型が不正です");
    }
    // As the dialog reads: the rows before the failing one have their values, the rest keep
    // what they held.
    SaverSettings s;
    s.LBplane = "kept";
    // Here the failure comes back as a value instead of being thrown, so the partly filled struct
    // stays usable.
    const std::optional<vz::Exception> failure = ReadSettingsUntilFailure(store, s);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Message(), "'Kumo' のﾃﾞｰﾀ型が不正です");
    EXPECT_EQ(s.PNum, 20);
    // Wood is not stored, so true is its default, filled in before Kumo failed.
    EXPECT_TRUE(s.Wood);
    // The default of Bigplane is true; false is what the struct held at the start and shows that
    // the row was not reached.
    EXPECT_FALSE(s.Bigplane);
    EXPECT_EQ(s.LBplane, "kept");

    MemoryBackend empty;
    SettingsStore emptyStore(empty);
    SaverSettings all;
    EXPECT_FALSE(ReadSettingsUntilFailure(emptyStore, all).has_value());
    EXPECT_EQ(all.WNum, 30);
}

TEST(SettingsTable, AFailedWriteKeepsTheValuesWrittenBeforeIt) {
    MemoryBackend backend;
    backend.FailSet("Wood");
    SettingsStore store(backend);
    EXPECT_THROW(WriteAllSettings(store, CustomSettings()), vz::Exception);
    const NamedTexts texts = StoredTexts(backend);
    for (size_t i = 0; i < texts.size(); ++i) {
        // Wood is row 7: the seven rows before it stay written, with no rollback, and nothing is
        // stored from Wood onwards.
        EXPECT_EQ(texts[i].second == "(missing)", i >= 7) << texts[i].first;
    }
}

TEST(SettingsTable, FindsRowsByNameWithoutRegardToCase) {
    // The row found carries the table's spelling of the name, not the caller's.
    EXPECT_EQ(FindSetting("lback").Name, "LBack");
    EXPECT_EQ(FindSetting("LBack").Kind, SettingKind::Colour);
    EXPECT_EQ(FindSetting("Desktop").Kind, SettingKind::Boolean);
    EXPECT_THROW(FindSetting("Nothing"), vz::Exception);
}

// Reading does not clamp: "9" and "-2" come back as 9 and -2, and IsChosenScale turns them down,
// accepting 1, 2, 3 and 8 among these cases. Text that is no number, such as "two" or the empty
// text, reads as 0 without an error, and "0x2" is taken as hexadecimal.
TEST(ScaleSetting, IsReadWithTheSeventeenButNeverWrittenWithThem) {
    const struct {
        const char* stored;  // nullptr: not stored
        int32_t read;
        bool chosen;
    } cases[] = {
        {nullptr, 0, false}, {"0", 0, false},   {"1", 1, true},   {"3", 3, true},    {"8", 8, true},
        {"9", 9, false},     {"-2", -2, false}, {"0x2", 2, true}, {"two", 0, false}, {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        MemoryBackend backend;
        if (c.stored) backend.Put(kSectionPath, "Scale", ValueType::Text, c.stored);
        SettingsStore store(backend);
        const SaverSettings read = ReadAllSettings(store);
        EXPECT_EQ(read.Scale, c.read);
        EXPECT_EQ(IsChosenScale(read.Scale), c.chosen);
        // As the dialog confirms: the seventeen are written, the stored scale stays as it was.
        SaverSettings shown = CustomSettings();
        // No case stores 5, so a write that included Scale would either change the stored text or
        // create the value where there was none.
        shown.Scale = 5;
        WriteAllSettings(store, shown);
        const auto after = backend.Stored(kSectionPath, "Scale");
        EXPECT_EQ(after.has_value(), c.stored != nullptr);
        if (after && c.stored) {
            EXPECT_EQ(after->Data.substr(0, after->Data.find('\0')), c.stored);
        }
    }
}

TEST(ScaleSetting, OfAWrongTypeFailsTheReadButNotTheDialogs) {
    MemoryBackend backend;
    backend.Put(kSectionPath, "Scale", ValueType::Other, std::string("\x02\0\0\0", 4));
    SettingsStore store(backend);
    try {
        ReadAllSettings(store);
        ADD_FAILURE() << "no error";
    } catch (const vz::Exception& error) {
        EXPECT_EQ(error.Message(), "'Scale' のﾃﾞｰﾀ型が不正です");
    }
    SaverSettings s;
    // The same store that made ReadAllSettings throw gives no failure here, and Scale stays 0, so
    // a bad Scale cannot keep the dialog from reading the seventeen.
    EXPECT_FALSE(ReadSettingsUntilFailure(store, s).has_value());
    EXPECT_EQ(s.Scale, 0);
    // Scale can be found by name although going through SettingsTable() does not yield it.
    EXPECT_EQ(FindSetting("scale").Name, "Scale");
    EXPECT_EQ(DefaultSettings().Scale, 0);
}

}  // namespace
}  // namespace settings
