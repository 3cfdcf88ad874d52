#include "core/PassphraseKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeyChecks.h"
#include "core/CodeTable.h"
#include "keyfile/Fingerprint.h"

namespace kakuren {
namespace {

using test::KeyIsValid;
using test::SameKey;

std::string FingerprintOf(std::string_view phrase) {
    CCodeTable table;
    EXPECT_EQ(KeyFromPassphrase(phrase, table), PassphraseStatus::Ok) << phrase;
    EXPECT_TRUE(KeyIsValid(table)) << phrase;
    return KeyFingerprint(table);
}

// The key stream against another implementation's (OpenSSL's ChaCha20 of zeros): the first two
// blocks, so that byte order and the block counter are both right.
TEST(PassphraseKey, DrawsAreTheChaCha20KeyStream) {
    struct Case {
        std::array<std::uint8_t, PASSPHRASE_SEED_SIZE> seed;
        std::vector<std::uint16_t> first;  // draws 0..3
        std::uint16_t draw32;              // the first of the second block
    };
    std::array<std::uint8_t, PASSPHRASE_SEED_SIZE> counting{};
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    const Case cases[] = {
        {{}, {0x3876, 0x2DE0, 0x71A0, 0x103D}, 0x079F},
        {counting, {0x7D39, 0x7D2B, 0x45D9, 0x6A19}, 0x3818},
    };
    for (const Case& c : cases) {
        ChaChaRandomSource random(c.seed);
        std::vector<std::uint16_t> first;
        for (int i = 0; i < 4; ++i) first.push_back(random.Draw());
        EXPECT_EQ(first, c.first);
        for (int i = 4; i < 32; ++i) random.Draw();
        EXPECT_EQ(random.Draw(), c.draw32);
    }
}

// Frozen: a phrase must give the same key on every machine and in every version. A change
// here breaks every key that users have made from a phrase.
TEST(PassphraseKey, CommittedVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"correct horse battery staple", "CB78-E31C-4686-2037-E996"},
        {"山の上の古い寺で、三時に会いましょう", "27DD-BD0A-A94E-AE55-B7BB"},
        {"カクレン1号", "7C53-9210-7115-1EAD-152F"},
        {"x", "2636-C916-AE30-36CB-3C41"},
    };
    for (const auto& [phrase, fingerprint] : vectors)
        EXPECT_EQ(FingerprintOf(phrase), fingerprint) << phrase;
}

// One phrase to the ear is one key: width, composed or combining forms, and the ideographic
// space do not matter; case and every character of the phrase do.
TEST(PassphraseKey, FormsOfOnePhraseGiveOneKey) {
    const std::string key = FingerprintOf("カクレン1号");
    EXPECT_EQ(FingerprintOf("ｶｸﾚﾝ１号"), key);
    EXPECT_EQ(FingerprintOf("カクレン１号"), key);
    const std::string composed = FingerprintOf("がっこう\u3000です");
    EXPECT_EQ(FingerprintOf("か\u3099っこう です"), composed);
    EXPECT_NE(FingerprintOf("カクレン2号"), key);
    EXPECT_NE(FingerprintOf("Correct horse battery staple"),
              FingerprintOf("correct horse battery staple"));
}

TEST(PassphraseKey, SamePhraseSameKeyAgain) {
    CCodeTable first;
    CCodeTable second;
    ASSERT_EQ(KeyFromPassphrase("山と川", first), PassphraseStatus::Ok);
    second.GenerateKey();  // whatever it held is replaced whole
    ASSERT_EQ(KeyFromPassphrase("山と川", second), PassphraseStatus::Ok);
    EXPECT_TRUE(SameKey(first, second));
}

TEST(PassphraseKey, RefusedPhrasesLeaveTheTableAlone) {
    const struct {
        std::string phrase;
        PassphraseStatus status;
    } cases[] = {
        {"", PassphraseStatus::Empty},
        {std::string(PASSPHRASE_MAX_BYTES + 1, 'a'), PassphraseStatus::TooLong},
        {"caf\xE9", PassphraseStatus::NotUtf8},           // Latin-1
        {"\x82\xA0\x82\xA2", PassphraseStatus::NotUtf8},  // Shift_JIS あい
        {"\xED\xA0\x80", PassphraseStatus::NotUtf8},      // a surrogate
    };
    CCodeTable table;
    table.GenerateKey();
    const std::string before = KeyFingerprint(table);
    for (const auto& c : cases) {
        EXPECT_EQ(KeyFromPassphrase(c.phrase, table), c.status) << c.phrase;
        EXPECT_EQ(KeyFingerprint(table), before);
    }
    // The longest phrase taken is taken.
    EXPECT_EQ(KeyFromPassphrase(std::string(PASSPHRASE_MAX_BYTES, 'a'), table),
              PassphraseStatus::Ok);
}

TEST(PassphraseKey, StrengthEstimate) {
    EXPECT_EQ(EstimatePassphraseBits(""), 0);
    EXPECT_EQ(EstimatePassphraseBits("caf\xE9"), 0);
    // Runs, steps and repeats count for little.
    EXPECT_LT(EstimatePassphraseBits("aaaaaaaaaaaaaaaaaaaa"), 30);
    EXPECT_LT(EstimatePassphraseBits("12345678901234567890"), 30);
    EXPECT_LT(EstimatePassphraseBits("あいうえおかきくけこ"), 30);
    EXPECT_LT(EstimatePassphraseBits("abcabcabcabcabc"), 40);
    // Each character of a kind counts by the size of the kind.
    EXPECT_EQ(EstimatePassphraseBits("7"), 3);
    EXPECT_LT(EstimatePassphraseBits("7294"), EstimatePassphraseBits("kqzw"));
    EXPECT_LT(EstimatePassphraseBits("kqzw"), EstimatePassphraseBits("ねこやま"));
    EXPECT_LT(EstimatePassphraseBits("ねこやま"), EstimatePassphraseBits("猫山川空"));
    // Longer is stronger.
    EXPECT_LT(EstimatePassphraseBits("tiger"), EstimatePassphraseBits("tiger lamp"));
    EXPECT_GE(EstimatePassphraseBits("correct horse battery staple"), 72);
}

}  // namespace
}  // namespace kakuren
