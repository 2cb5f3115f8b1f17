/*
 * Pins down how settings are kept as text and read back through a SettingsStore, with a
 * MemoryBackend in place of real storage. The tests plant raw values in the backend or write
 * through the store, then compare what the store returns, what the backend holds or the exact
 * error message. A store keeps its key open for its lifetime, so raw values and failure switches
 * are put in place before it is built. Unusable text gives the caller's default, whereas non-empty
 * non-text data, a failed fetch or a failed write throws.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exception.h"
#include "settings/memory_backend.h"

namespace settings {
namespace {

const std::string kSectionPath = std::string(kStoreKey) + "\\" + kSection;

// Expects `action` to throw vz::Exception with exactly `message`.
template <typename Action>
void ExpectError(Action action, const std::string& message) {
    // Only vz::Exception is caught, so an exception of another type leaves the helper and fails
    // the whole test.
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const vz::Exception& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Stores `data` under `name` as another program would (text values with their NUL).
    void PutText(const std::string& name, const std::string& text) {
        backend.Put(kSectionPath, name, ValueType::Text, text + '\0');
    }

    // Lives in the fixture and so outlasts a store built in a test body, which lets a test inspect
    // it after the store is gone.
    MemoryBackend backend;
};

TEST_F(SettingsStoreTest, OpensTheKeyAndReleasesItAfterwards) {
    {
        // The inner scope ends the store's life before the checks below, since its destructor is
        // what closes the key.
        SettingsStore store(backend);
        EXPECT_TRUE(backend.IsOpen());
        EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), 10);
    }
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_TRUE(backend.KeyExists(kStoreKey));
    // Opening creates the store's own key, but a read must not create the section below it.
    EXPECT_FALSE(backend.KeyExists(kSectionPath));
}

TEST_F(SettingsStoreTest, ConvertsStoredTextToIntegers) {
    // The default 10 marks rejected text, as no accepted text here means 10. Leading spaces are
    // skipped, but a tab or a trailing space is not accepted. Hex takes no sign and covers 32
    // bits, so 0xFFFFFFFF wraps to -1 while $100000000 is rejected; leading zeros do not count
    // towards that limit. Decimal text must fit int32_t: 2147483648 is rejected, not wrapped.
    const std::pair<const char*, int32_t> cases[] = {
        {"0x1E", 30},
        {"$1E", 30},
        {"x1E", 30},
        {"X1e", 30},
        {"0X1e", 30},
        {" 7", 7},
        {"   +7", 7},
        {"-7", -7},
        {"007", 7},
        {"7 ", 10},
        {"abc", 10},
        {"", 10},
        {"12a", 10},
        {"- 7", 10},
        {"\t7", 10},
        {"1E", 10},
        {"0xFFFFFFFF", -1},
        {"$FFFFFFFF", -1},
        {"$7fffffff", INT32_MAX},
        {"$100000000", 10},
        {"0x000000001E", 30},
        {"2147483647", INT32_MAX},
        {"2147483648", 10},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 10},
        {"99999999999", 10},
        {"0x0", 0},
        {"0x", 10},
        {"$", 10},
        {"x", 10},
        {" 0x1E", 30},
        {"  $1E", 30},
        {"-$1E", 10},
        {"0x 7", 10},
        {"0x-1", 10},
        {"0xx1", 10},
        {"0x1E ", 10},
        {"00x1", 10},
        {" ", 10},
    };
    for (const auto& [text, expected] : cases) {
        PutText("PNum", text);
        SettingsStore store(backend);
        // The quotes make leading and trailing spaces visible in a failure message.
        EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), expected) << '"' << text << '"';
    }
}

TEST_F(SettingsStoreTest, ReadsBooleansAsNonZeroIntegers) {
    // Text that is no integer appears with both defaults ("abc"), which shows that the default is
    // passed through and not a fixed answer.
    const std::tuple<const char*, bool, bool> cases[] = {
        // text, default, expected
        {"0", true, false},    {"1", false, true},   {"2", false, true},
        {"-1", false, true},   {"0x0", true, false}, {"abc", true, true},
        {"abc", false, false}, {"", true, true},     {"$10", false, true},
    };
    for (const auto& [text, defaultValue, expected] : cases) {
        PutText("Desktop", text);
        SettingsStore store(backend);
        EXPECT_EQ(store.ReadBool(kSection, "Desktop", defaultValue), expected) << text;
    }
}

TEST_F(SettingsStoreTest, ReadsTextAsStoredUpToTheFirstNul) {
    backend.Put(kSectionPath, "LBitmap", ValueType::Text, std::string(1, '\0'));
    backend.Put(kSectionPath, "LKumo", ValueType::Text, "C:\\no\\nul.bmp");
    // The explicit length of 13 (8 characters, the NUL, 4 of junk) keeps the bytes after the NUL,
    // which a plain literal would lose.
    backend.Put(kSectionPath, "LWood", ValueType::Text, std::string("C:\\a.bmp\0junk", 13));
    backend.Put(kSectionPath, "LBplane", ValueType::ExpandableText, "%WINDIR%\\b.bmp");
    // Empty data of a foreign type is no error: it reads as empty text, and as a boolean it falls
    // back to the default because empty text is no integer.
    backend.Put(kSectionPath, "LMusic", ValueType::Other, "");
    backend.Put(kSectionPath, "Wood", ValueType::Other, "");
    SettingsStore store(backend);
    EXPECT_EQ(store.ReadString(kSection, "LBitmap", "default"), "");
    EXPECT_EQ(store.ReadString(kSection, "LKumo", ""), "C:\\no\\nul.bmp");
    EXPECT_EQ(store.ReadString(kSection, "LWood", ""), "C:\\a.bmp");
    EXPECT_EQ(store.ReadString(kSection, "LBplane", ""), "%WINDIR%\\b.bmp");
    EXPECT_EQ(store.ReadString(kSection, "LMusic", "default"), "");
    EXPECT_EQ(store.ReadBool(kSection, "Wood", true), true);
    EXPECT_EQ(store.ReadString(kSection, "Missing", "default"), "default");
}

TEST_F(SettingsStoreTest, MatchesNamesWithoutRegardToCase) {
    PutText("pnum", "20");
    SettingsStore store(backend);
    EXPECT_EQ(store.ReadInteger("VEDADAZERAZ", "PNum", 10), 20);
    store.WriteInteger(kSection, "PNUM", 25);
    // The write under "PNUM" replaces the existing value and keeps its first spelling, so no
    // second entry appears.
    EXPECT_EQ(backend.ValueNames(kSectionPath), std::vector<std::string>{"pnum"});
    EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), 25);
}

TEST_F(SettingsStoreTest, FailsOnNonTextDataAndOnFetchFailures) {
    backend.Put(kSectionPath, "PNum", ValueType::Other, std::string("\x1E\0\0\0", 4));
    PutText("LKumo", "C:\\k.bmp");
    backend.FailFetch("LKumo");
    SettingsStore store(backend);
    ExpectError([&] { store.ReadInteger(kSection, "PNum", 10); }, "'PNum' のﾃﾞｰﾀ型が不正です");
    // The message quotes the name as the caller spelt it, not as it is stored.
    ExpectError([&] { store.ReadBool(kSection, "pnum", true); }, "'pnum' のﾃﾞｰﾀ型が不正です");
    ExpectError([&] { store.ReadString(kSection, "LKumo", ""); }, "'LKumo' の取得に失敗しました");
}

TEST_F(SettingsStoreTest, WritesTextValuesCreatingTheSection) {
    SettingsStore store(backend);
    store.WriteInteger(kSection, "LBack", 16776960);
    store.WriteInteger(kSection, "BSpeed", -5);
    store.WriteBool(kSection, "Kumo", true);
    store.WriteBool(kSection, "Music", false);
    store.WriteString(kSection, "LMusic", "C:\\音楽\\曲.mid");
    const std::pair<const char*, std::string> expected[] = {
        {"LBack", "16776960"},          {"BSpeed", "-5"}, {"Kumo", "1"}, {"Music", "0"},
        {"LMusic", "C:\\音楽\\曲.mid"},
    };
    for (const auto& [name, text] : expected) {
        const auto stored = backend.Stored(kSectionPath, name);
        ASSERT_TRUE(stored.has_value()) << name;
        EXPECT_EQ(stored->Type, ValueType::Text);
        // The terminating NUL is part of the stored data, as it is in what PutText plants.
        EXPECT_EQ(stored->Data, text + '\0');
    }
}

TEST_F(SettingsStoreTest, ReportsWriteFailuresWithTheirTexts) {
    backend.FailSet("Wood");
    {
        SettingsStore store(backend);
        store.WriteBool(kSection, "Kumo", true);
        // The failure is set for "Wood" and met through "wood", so the backend matches
        // case-insensitively while the message keeps the caller's spelling.
        ExpectError([&] { store.WriteBool(kSection, "wood", true); },
                    "'wood' の設定に失敗しました");
    }
    // This is the path of the section "VedadaZeraz2" used below; the first section stays writable.
    backend.FailKey(kSectionPath + "2");
    SettingsStore store(backend);
    ExpectError([&] { store.WriteString("VedadaZeraz2", "LWood", ""); },
                "ｷｰ VedadaZeraz2 の作成に失敗しました");
    EXPECT_TRUE(backend.Stored(kSectionPath, "Kumo").has_value());
}

TEST_F(SettingsStoreTest, WithoutItsKeyReadsDefaultsAndWritesFail) {
    backend.FailKey(kStoreKey);
    // Construction must not throw when the key cannot be opened; the failure surfaces at the first
    // write, whose message names the section.
    SettingsStore store(backend);
    EXPECT_EQ(store.ReadInteger(kSection, "PNum", 10), 10);
    EXPECT_EQ(store.ReadString(kSection, "LMusic", "x"), "x");
    ExpectError([&] { store.WriteBool(kSection, "Music", false); },
                "ｷｰ VedadaZeraz の作成に失敗しました");
    EXPECT_FALSE(backend.KeyExists(kSectionPath));
}

TEST(TextToInteger, MatchesTheStoredFormOfIntegers) {
    // Both ends of the range are included because INT32_MIN has no positive counterpart, which a
    // convert-then-negate parser would trip over.
    for (int32_t value : {0, 7, -7, 16776960, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(TextToInteger(IntegerToText(value)), value);
    }
    EXPECT_EQ(IntegerToText(16776960), "16776960");
    EXPECT_EQ(IntegerToText(-42), "-42");
}

}  // namespace
}  // namespace settings
