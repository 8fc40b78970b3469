// RANDOM's generator must give the C library's random_r sequence for every seed, value for value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "memory/registers.h"

namespace {

struct LibraryGenerator {
    char State[128]; // 128 bytes: the 31-word additive generator
    random_data Data{};
    explicit LibraryGenerator(unsigned seed) { initstate_r(seed, State, sizeof State, &Data); }
    uint32_t Next() {
        int32_t value;
        random_r(&Data, &value);
        return static_cast<uint32_t>(value);
    }
};

// Seeds at the edges of the signed and unsigned ranges, where the seeding arithmetic turns over, and a
// spread of others.
std::vector<unsigned> Seeds() {
    std::vector<unsigned> seeds = {0u,          1u,          2u,          127772u,     127773u,
                                   127774u,     2147483646u, 2147483647u, 2147483648u, 2147483649u,
                                   4294967294u, 4294967295u};
    uint32_t x = 0x9E3779B9u;
    for (int i = 0; i < 3000; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        seeds.push_back(x);
    }
    return seeds;
}

TEST(RandomRegister, GivesTheLibrarySequenceForEverySeed) {
    int mismatches = 0;
    for (unsigned seed : Seeds()) {
        LibraryGenerator library(seed);
        RandomGenerator ours = SeededRandomGenerator(seed);
        // Past several turns of the 31 words, so both taps wrap many times.
        for (int draw = 0; draw < 400; draw++) {
            uint32_t expected = library.Next(), got = ours.Next();
            if (got != expected && mismatches++ < 10)
                ADD_FAILURE() << "seed " << seed << " draw " << draw << ": " << got << ", not " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RandomRegister, ReadsTheLowByteOfTheSeededSequence) {
    for (unsigned seed : {1u, 7u, 1234u, 0xDEADBEEFu}) {
        LibraryGenerator library(seed);
        SeedRandomRegister(seed);
        for (int draw = 0; draw < 100; draw++)
            ASSERT_EQ(NextRandomByte(), library.Next() & 0xFF) << "seed " << seed << " draw " << draw;
    }
}

} // namespace
