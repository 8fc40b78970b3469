// The floating-point entries our OS builds in: IFP, FPI, FASC, the four operations, the loads and
// stores, PLYEVL, EXP and LOG.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "rom_machine.h"
#include "support/machine_fixture.h"

namespace {

using Number = std::array<uint8_t, 6>;
// FR0 and FR1 are six-byte zero-page registers. The first byte holds the sign in bit 7 and a power
// of 100 offset by 0x40; five BCD bytes follow, two digits each. 0x41, 0x01, 0x23, 0x25 is 1 * 100
// + 23 + 0.25 = 123.25, and 0xC1 in front makes it negative.
constexpr uint16_t FR0 = 0xD4, FR1 = 0xE0, IFP = 0xD9AA, FPI = 0xD9D2, FASC = 0xD8E6;
// These entries report failure in the carry flag, which the tests read as P & 1.
constexpr uint16_t FADD = 0xDA66, FSUB = 0xDA60, FMUL = 0xDADB, FDIV = 0xDB28;

void SetFr0(const Number &n) {
    for (int i = 0; i < 6; i++)
        Ram.MainMemory[FR0 + i] = n[i];
}

void SetFr1(const Number &n) {
    for (int i = 0; i < 6; i++)
        Ram.MainMemory[FR1 + i] = n[i];
}

// The text FASC left at INBUFF, up to the character with bit 7 set.
std::string FascText() {
    std::string text;
    // The start is read from the INBUFF pointer instead of being assumed, because that is where
    // FASC says its text begins.
    uint16_t at = PeekWord(0xF3);
    // The limit ends the loop if no end mark is found.
    for (int i = 0; i < 40; i++) {
        uint8_t c = Peek(static_cast<uint16_t>(at + i));
        // The last character carries the end mark in bit 7, so it is masked off: 0xB0 is a final
        // 0.
        text += static_cast<char>(c & 0x7F);
        if (c & 0x80) break;
    }
    return text;
}

// FR0 op FR1 through one of two entries (`second` picks the other), each result as FASC writes it.
struct BinaryCase {
    Number a, b;
    bool second;
    const char *result;
};
// N is deduced from the table, so callers pass only the array and the two entries.
template <size_t N> void ExpectBinaryResults(const BinaryCase (&cases)[N], uint16_t first, uint16_t second) {
    for (const BinaryCase &c : cases) {
        // Both registers are loaded for every case, because an operation leaves its result in FR0
        // and may use up FR1.
        SetFr0(c.a);
        SetFr1(c.b);
        // A failure here leaves only this helper, not the test that called it, so checks after the
        // call still run.
        ASSERT_FALSE(CallOs(c.second ? second : first).P & 1) << c.result;
        CallOs(FASC);
        EXPECT_EQ(FascText(), c.result);
    }
}

class FpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
        RunTestFrames(40);
    }
};

} // namespace

TEST_F(FpTest, IntegersToTextAndBack) {
    for (int value : {0, 1, 9, 10, 99, 100, 123, 1000, 4096, 65535}) {
        Ram.MainMemory[FR0] = static_cast<uint8_t>(value & 0xFF);
        Ram.MainMemory[FR0 + 1] = static_cast<uint8_t>(value >> 8);
        ASSERT_FALSE(CallOs(IFP).P & 1) << value;
        Number n;
        for (int i = 0; i < 6; i++)
            n[i] = Peek(FR0 + i);
        ASSERT_FALSE(CallOs(FASC).P & 1) << value;
        EXPECT_EQ(FascText(), std::to_string(value));
        SetFr0(n);
        ASSERT_FALSE(CallOs(FPI).P & 1) << value;
        EXPECT_EQ(PeekWord(FR0), value);
    }
}

TEST_F(FpTest, FpiRoundsAndRefusesWhatDoesNotFit) {
    struct Case {
        Number n;
        bool fails;
        int value;
    };
    const Case cases[] = {
        {{0x40, 0x01, 0x50, 0, 0, 0}, false, 2},           // 1.5
        {{0x3F, 0x49, 0x99, 0, 0, 0}, false, 0},           // 0.4999
        {{0x3F, 0x50, 0x00, 0, 0, 0}, false, 1},           // 0.5
        {{0x42, 0x06, 0x55, 0x35, 0x49, 0}, false, 65535}, // 65535.49
        {{0x42, 0x06, 0x55, 0x35, 0x50, 0}, true, 0},      // 65535.5
        {{0x42, 0x06, 0x55, 0x36, 0, 0}, true, 0},         // 65536
        {{0xC0, 0x01, 0, 0, 0, 0}, true, 0},               // -1
        {{0x43, 0x01, 0, 0, 0, 0}, true, 0},               // 1E6
    };
    for (const Case &c : cases) {
        SetFr0(c.n);
        bool failed = CallOs(FPI).P & 1;
        EXPECT_EQ(failed, c.fails) << c.value;
        // A refused conversion has no defined integer, so only the carry counts then.
        if (!c.fails) {
            EXPECT_EQ(PeekWord(FR0), c.value);
        }
    }
}

TEST_F(FpTest, FascWritesPlainAndScientificNotation) {
    struct Case {
        Number n;
        const char *text;
    };
    // The table covers both sides of each switch of notation. 0x3E, 0x10 is 10 / 10000 = 0.001 and
    // stays plain, while 0x3E, 0x01 is 0.0001 and is written as 1E-04. At the top, ten digits stay
    // plain and 0x45, 0x01 = 100^5 becomes 1E+10.
    const Case cases[] = {
        {{0x3F, 0x50, 0, 0, 0, 0}, "0.5"},
        {{0x3F, 0x05, 0, 0, 0, 0}, "0.05"},
        {{0x3E, 0x10, 0, 0, 0, 0}, "0.001"},
        {{0xC1, 0x01, 0x23, 0x25, 0, 0}, "-123.25"},
        {{0x44, 0x99, 0x99, 0x99, 0x99, 0x99}, "9999999999"},
        {{0x45, 0x01, 0, 0, 0, 0}, "1E+10"},
        {{0x3D, 0x15, 0, 0, 0, 0}, "1.5E-05"},
        {{0x3E, 0x01, 0, 0, 0, 0}, "1E-04"},
    };
    for (const Case &c : cases) {
        SetFr0(c.n);
        ASSERT_FALSE(CallOs(FASC).P & 1) << c.text;
        EXPECT_EQ(FascText(), c.text);
        EXPECT_EQ(PeekWord(0xF3), 0x0580); // INBUFF at LBUFF
    }
}

TEST_F(FpTest, LoadsStoresAndMoves) {
    const Number n = {0x41, 0x12, 0x34, 0x56, 0x78, 0x90};
    // All six bytes differ, so a byte copied to the wrong place is noticed.
    LoadBytes(0x3300, {n[0], n[1], n[2], n[3], n[4], n[5]});
    // The address is split with its low byte in X and its high byte in Y: 0x00 and 0x33 give
    // 0x3300.
    CallOs(0xDD89, 0, 0x00, 0x33); // FLD0R from X/Y
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(Peek(FR0 + i), n[i]);
    CallOs(0xDDB6); // FMOVE FR0 to FR1
    EXPECT_EQ(Peek(FR1 + 5), 0x90);
    CallOs(0xDDA7, 0, 0x40, 0x33); // FST0R to $3340
    EXPECT_EQ(Peek(0x3340), 0x41);
    // FR0 still holds the loaded number, so zeros after this call can only come from the clearing.
    CallOs(0xDA44); // ZFR0
    EXPECT_EQ(Peek(FR0), 0);
    EXPECT_EQ(Peek(FR0 + 5), 0);
}

TEST_F(FpTest, AdditionAndSubtraction) {
    const Number one = {0x40, 0x01, 0, 0, 0, 0}, two = {0x40, 0x02, 0, 0, 0, 0},
                 five = {0x40, 0x05, 0, 0, 0, 0};
    // In the 1E+10 case the five BCD bytes count units of 1E10, 1E8, 1E6, 1E4 and 100, so an added
    // 1 has no place and is lost. 1000 - 999.5 cancels the leading bytes, and the result has to be
    // shifted back to 0x3F, 0x50.
    const BinaryCase cases[] = {
        // a, b, subtract, a + b or a - b
        {one, two, false, "3"},
        {{0x40, 0x99, 0, 0, 0, 0}, one, false, "100"}, // a carry into a new place
        {one, two, true, "-1"},
        {{0x41, 0x01, 0x23, 0x25, 0, 0}, {0xC0, 0x23, 0x25, 0, 0, 0}, false, "100"}, // 123.25 + -23.25
        {{0x3F, 0x50, 0, 0, 0, 0}, {0x3F, 0x25, 0, 0, 0, 0}, false, "0.75"},
        {{0x41, 0x10, 0, 0, 0, 0}, {0x41, 0x09, 0x99, 0x50, 0, 0}, true, "0.5"}, // 1000 - 999.5
        {five, five, true, "0"},
        {{0x45, 0x01, 0, 0, 0, 0}, one, false, "1E+10"}, // 1 lies below the tenth digit
        {{0x42, 0x06, 0x55, 0x35, 0, 0}, one, false, "65536"},
        {{0}, two, true, "-2"},
    };
    ExpectBinaryResults(cases, FADD, FSUB);
}

TEST_F(FpTest, MultiplicationAndDivision) {
    const Number two = {0x40, 0x02, 0, 0, 0, 0}, three = {0x40, 0x03, 0, 0, 0, 0};
    // 65535 * 65535 = 4294836225 has exactly ten digits, so it fills all five BCD bytes and must
    // come out exact.
    const BinaryCase cases[] = {
        // a, b, divide, a * b or a / b
        {two, three, false, "6"},
        {{0x40, 0x12, 0, 0, 0, 0}, {0x40, 0x12, 0, 0, 0, 0}, false, "144"},    // a product with a new place
        {{0xC1, 0x01, 0x50, 0, 0, 0}, {0x3F, 0x50, 0, 0, 0, 0}, false, "-75"}, // -150 * 0.5
        {{0x42, 0x06, 0x55, 0x35, 0, 0}, {0x42, 0x06, 0x55, 0x35, 0, 0}, false, "4294836225"},
        {{0x40, 0x06, 0, 0, 0, 0}, three, true, "2"},
        {{0x40, 0x01, 0, 0, 0, 0}, {0x40, 0x04, 0, 0, 0, 0}, true, "0.25"},
        {{0x40, 0x01, 0, 0, 0, 0}, three, true, "0.3333333333"},
        {{0x40, 0x02, 0, 0, 0, 0}, three, true, "0.6666666666"}, // cut, not rounded
        {{0xC1, 0x01, 0x44, 0, 0, 0}, {0x40, 0x12, 0, 0, 0, 0}, true, "-12"},
    };
    ExpectBinaryResults(cases, FMUL, FDIV);
    // Division by zero has no result text for the table's helper to compare, so it is checked
    // separately through the carry.
    SetFr0(two);
    SetFr1({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(CallOs(FDIV).P & 1); // division by zero
}

namespace {

// The mantissa as a ten-digit integer, and back.
uint64_t Mantissa(const Number &n) {
    uint64_t m = 0;
    for (int i = 1; i < 6; i++)
        m = m * 100 + (n[i] >> 4) * 10 + (n[i] & 15);
    return m;
}
Number Pack(int exponent, uint8_t sign, uint64_t mantissa) {
    Number n{};
    n[0] = static_cast<uint8_t>(exponent | sign);
    for (int i = 5; i > 0; i--, mantissa /= 100)
        n[i] = static_cast<uint8_t>((mantissa % 100 / 10) << 4 | mantissa % 10);
    return n;
}

// What a product or quotient of two numbers must be: the exact value cut after ten digits, zero below
// the smallest exponent, an error (nullopt) above the largest.
std::optional<Number> ExactResult(const Number &a, const Number &b, bool divide) {
    if (divide && b[1] == 0) return std::nullopt;
    if (a[1] == 0 || b[1] == 0) return Number{};
    uint8_t sign = (a[0] ^ b[0]) & 0x80;
    unsigned __int128 x = Mantissa(a), y = Mantissa(b), q;
    int exponent;
    constexpr uint64_t Ten10 = 10'000'000'000ULL;
    if (divide) {
        q = x * Ten10 / y; // up to twelve digits
        exponent = (a[0] & 0x7F) - (b[0] & 0x7F) + 64;
        if (q >= Ten10)
            q /= 100;
        else
            exponent--;
    } else {
        q = x * y; // up to twenty digits
        exponent = (a[0] & 0x7F) + (b[0] & 0x7F) - 64;
        if (exponent < 0) return Number{};
        if (q >= Ten10 * (Ten10 / 100))
            q /= Ten10, exponent++;
        else
            q /= Ten10 / 100;
    }
    if (exponent < 0) return Number{};
    if (exponent > 0x7F) return std::nullopt;
    return Pack(exponent, sign, static_cast<uint64_t>(q));
}

uint32_t NextRandom(uint32_t &seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// A normalized number of `digits` random digits and any exponent.
Number RandomOperand(uint32_t &seed, int digits) {
    uint64_t m = 0;
    for (int i = 0; i < 10; i++)
        m = m * 10 + (i < digits ? NextRandom(seed) % 10 : 0);
    if (m < 100'000'000) m += 100'000'000 * (1 + NextRandom(seed) % 99);
    return Pack(static_cast<int>(NextRandom(seed) % 128), (NextRandom(seed) & 1) ? 0x80 : 0, m);
}

// Every digit pair, carries through a whole product or remainder, operands of one digit against ten,
// the ends of the exponent range, and a spread of random operands.
std::vector<std::pair<Number, Number>> EdgeAndRandomOperands() {
    const Number nines = {0x40, 0x99, 0x99, 0x99, 0x99, 0x99}, one = {0x40, 0x01, 0, 0, 0, 0};
    std::vector<std::pair<Number, Number>> operands = {
        {nines, nines},
        {nines, one},
        {one, nines},
        {{0x40, 0x01, 0, 0, 0, 0x01}, nines},
        {{0x40, 0x12, 0x34, 0x56, 0x78, 0x90}, {0x40, 0x07, 0, 0, 0, 0}},
        {{0x40, 0x07, 0, 0, 0, 0}, {0x40, 0x12, 0x34, 0x56, 0x78, 0x90}},
        {{0x7F, 0x50, 0, 0, 0, 0}, {0x40, 0x02, 0, 0, 0, 0}},        // the largest exponent, overflowing
        {{0x7F, 0x50, 0, 0, 0, 0}, {0x3F, 0x50, 0, 0, 0, 0}},        // a quotient above the largest number
        {{0x7F, 0x99, 0, 0, 0, 0}, {0x00, 0x10, 0, 0, 0, 0}},        // far above
        {{0x00, 0x10, 0, 0, 0, 0}, {0x40, 0x20, 0, 0, 0, 0}},        // a quotient below the smallest number
        {{0x01, 0x10, 0, 0, 0, 0}, {0x40, 0x20, 0, 0, 0, 0}},        // just in range, with one pair less
        {{0x20, 0x10, 0, 0, 0, 0}, {0x20, 0x20, 0, 0, 0, 0}},        // a product below the smallest number
        {{0x80 | 0x41, 0x03, 0, 0, 0, 0}, {0x3F, 0x25, 0, 0, 0, 0}}, // signs
        {{0x40, 0x03, 0, 0, 0, 0}, {0}},                             // by zero
        {{0}, {0x40, 0x03, 0, 0, 0, 0}},
    };
    for (uint64_t d = 1; d < 100; d++) // each digit pair as a multiplier and divisor
        operands.push_back({{0x40, 0x31, 0x41, 0x59, 0x26, 0x53}, Pack(0x40, 0, d * 100'000'000)});
    uint32_t seed = 2027;
    for (int i = 0; i < 600; i++) {
        Number a = RandomOperand(seed, 1 + NextRandom(seed) % 10);
        operands.push_back({a, RandomOperand(seed, 1 + NextRandom(seed) % 10)});
    }
    return operands;
}

std::string Show(const Number &n) {
    char text[20];
    snprintf(text, sizeof text, "%02X %02X%02X%02X%02X%02X", n[0], n[1], n[2], n[3], n[4], n[5]);
    return text;
}

void ExpectExactResults(bool divide) {
    for (const auto &[a, b] : EdgeAndRandomOperands()) {
        SCOPED_TRACE(Show(a) + (divide ? " / " : " * ") + Show(b));
        std::optional<Number> expected = ExactResult(a, b, divide);
        SetFr0(a);
        SetFr1(b);
        OsResult r = CallOs(divide ? FDIV : FMUL);
        ASSERT_TRUE(r.Returned);
        EXPECT_EQ(r.P & 1, expected ? 0 : 1);
        Number got;
        for (int i = 0; i < 6; i++)
            got[i] = Peek(FR0 + i);
        if (expected) {
            EXPECT_EQ(Show(got), Show(*expected));
        }
    }
}

} // namespace

TEST_F(FpTest, ProductsAreTheExactValueCut) {
    ExpectExactResults(false);
}

TEST_F(FpTest, QuotientsAreTheExactValueCut) {
    ExpectExactResults(true);
}

TEST_F(FpTest, AfpReadsNumbersFromText) {
    struct Case {
        const char *text;
        bool fails;
        const char *value;
        int end;
    };
    const Case cases[] = {
        {"123", false, "123", 3},
        {"-0.05", false, "-0.05", 5},
        {"1.5E3", false, "1500", 5},
        {"2E-5", false, "2E-05", 4},
        {"  42X", false, "42", 4},
        {".5", false, "0.5", 2},
        {"0", false, "0", 1},
        {"007.250", false, "7.25", 7},
        {"12345678901234", false, "1.23456789E+13", 14}, // ten digits kept
        {"1E", false, "1", 1},
        {"ABC", true, "", 0},
    };
    for (const Case &c : cases) {
        PutBytes(0x3300, std::string(c.text) + "\x9b");
        Ram.MainMemory[0xF3] = 0x00; // INBUFF
        Ram.MainMemory[0xF4] = 0x33;
        Ram.MainMemory[0xF2] = 0; // CIX
        bool failed = CallOs(0xD800).P & 1;
        EXPECT_EQ(failed, c.fails) << c.text;
        EXPECT_EQ(Peek(0xF2), c.end) << c.text;
        if (c.fails) continue;
        CallOs(FASC);
        EXPECT_EQ(FascText(), c.value) << c.text;
    }
}

// BASIC reads a typed line of up to 120 characters into LBUFF and converts the numbers in it there: AFP
// keeps its digits elsewhere.
TEST_F(FpTest, AfpLeavesTheLineItReadsAsItWas) {
    std::string line = "10 X=12345.6789E3";
    while (line.size() < 128)
        line += static_cast<char>('A' + line.size() % 26);
    PutBytes(0x0580, line);
    SetVector(0xF3, 0x0580);
    Ram.MainMemory[0xF2] = 5; // CIX at the number
    ASSERT_FALSE(CallOs(0xD800).P & 1);
    EXPECT_EQ(Peek(0xF2), 17);
    for (int i = 0; i < 128; i++)
        EXPECT_EQ(Peek(static_cast<uint16_t>(0x0580 + i)), static_cast<uint8_t>(line[i])) << i;
}

TEST_F(FpTest, PlyevlEvaluatesAPolynomial) {
    // 2x^2 + 3x + 1, highest power first
    LoadBytes(0x3300, {0x40, 0x02, 0, 0, 0, 0, 0x40, 0x03, 0, 0, 0, 0, 0x40, 0x01, 0, 0, 0, 0});
    SetFr0({0x40, 0x02, 0, 0, 0, 0});
    // A is the number of coefficients, X and Y their address, and FR0 holds x. Multiplying and
    // adding in turn gives 2 * 2 + 3 = 7, then 7 * 2 + 1 = 15.
    ASSERT_FALSE(CallOs(0xDD40, 3, 0x00, 0x33).P & 1);
    CallOs(FASC);
    EXPECT_EQ(FascText(), "15");
    // The coefficients are still in memory, but FR0 now holds the previous result, so x is loaded
    // again.
    SetFr0({0x3F, 0x50, 0, 0, 0, 0}); // at 0.5: 0.5 + 1.5 + 1
    CallOs(0xDD40, 3, 0x00, 0x33);
    CallOs(FASC);
    EXPECT_EQ(FascText(), "3");
}

TEST_F(FpTest, LogarithmsAndPowers) {
    // AFP reads the argument; the result is compared on its first nine characters
    struct Case {
        uint16_t entry;
        const char *argument, *result;
        bool fails;
    };
    constexpr uint16_t Exp = 0xDDC0, Exp10 = 0xDDCC, Log = 0xDECD, Log10 = 0xDED1;
    const Case cases[] = {
        {Log10, "100", "2", false}, // exactly: compared whole below
        {Log10, "2", "0.3010299", false},
        {Log10, "0.001", "-3", false},
        {Log10, "5E20", "20.69897", false},
        {Log, "2.718281828", "0.9999999", false}, // or 1
        {Log10, "0", "", true},
        {Log10, "-4", "", true},
        {Exp10, "2", "100", false},
        {Exp10, "0.5", "3.1622776", false},
        {Exp10, "-2", "0.01", false},
        {Exp10, "2.5", "316.22776", false},
        {Exp10, "-1.5", "0.0316227", false},
        {Exp, "1", "2.7182818", false},
        {Exp, "0", "1", false},
        {Exp10, "120", "", true},
    };
    for (const Case &c : cases) {
        PutBytes(0x3300, std::string(c.argument) + "\x9b");
        Ram.MainMemory[0xF3] = 0x00;
        Ram.MainMemory[0xF4] = 0x33;
        Ram.MainMemory[0xF2] = 0;
        ASSERT_FALSE(CallOs(0xD800).P & 1) << c.argument;
        bool failed = CallOs(c.entry, 0, 0, 0, 120).P & 1;
        EXPECT_EQ(failed, c.fails) << c.argument;
        if (c.fails) continue;
        CallOs(FASC);
        std::string text = FascText();
        std::string expected = c.result;
        bool close = expected.size() > 2 ? text.substr(0, expected.size()) == expected : text == expected;
        if (expected == "0.9999999") close = close || text == "1";
        EXPECT_TRUE(close) << std::hex << c.entry << " of " << c.argument << " gave " << text;
    }
}

namespace {
constexpr uint16_t Exp = 0xDDC0, Exp10 = 0xDDCC, Log = 0xDECD, Log10 = 0xDED1;

// The entry on the number AFP reads from `argument`; the result as FASC writes it, empty on an error.
std::string Evaluate(uint16_t entry, const std::string &argument) {
    PutBytes(0x3300, argument + "\x9b");
    SetVector(0xF3, 0x3300);
    Ram.MainMemory[0xF2] = 0;
    if (CallOs(0xD800).P & 1) return "bad argument";
    if (CallOs(entry, 0, 0, 0, 120).P & 1) return "";
    CallOs(FASC);
    return FascText();
}

long double Reference(uint16_t entry, long double x) {
    switch (entry) {
    case Exp: return expl(x);
    case Exp10: return powl(10.0L, x);
    case Log: return logl(x);
    default: return log10l(x);
    }
}
} // namespace

// Exact where the value is: logarithms of powers of ten and of one, powers of ten of integers. Elsewhere,
// near one and zero as across the range, nine digits of the true value or better: each operation cuts
// its result, and a number whose first pair is a single digit keeps only nine.
TEST_F(FpTest, LogarithmsAndPowersKeepTheirDigits) {
    struct Exact {
        uint16_t entry;
        const char *argument, *result;
    };
    const Exact exact[] = {
        {Log10, "1", "0"},    {Log, "1", "0"},        {Log10, "10", "1"},      {Log10, "100", "2"},
        {Log10, "1E5", "5"},  {Log10, "0.1", "-1"},   {Log10, "1E-20", "-20"}, {Log10, "1E50", "50"},
        {Exp10, "3", "1000"}, {Exp10, "-5", "1E-05"}, {Exp10, "0", "1"},       {Exp, "0", "1"},
    };
    for (const Exact &c : exact)
        EXPECT_EQ(Evaluate(c.entry, c.argument), c.result) << std::hex << c.entry << " of " << c.argument;

    std::vector<std::pair<uint16_t, std::string>> near;
    for (const char *x : {"1.00000001", "0.99999999", "1.00001", "0.99999", "1.001", "0.999", "2", "3.1",
                          "3.2", "9.99", "31.7", "99.9", "2.718281828", "7E-30", "4.5E33"}) {
        near.push_back({Log, x});
        near.push_back({Log10, x});
    }
    for (const char *x : {"1E-9", "-1E-9", "1E-4", "-0.0001", "0.5", "-0.5", "1", "2.302585093", "-7.5", "50",
                          "-60", "0.4999999999", "0.5000000001"}) {
        near.push_back({Exp, x});
        near.push_back({Exp10, x});
    }
    for (const auto &[entry, argument] : near) {
        std::string text = Evaluate(entry, argument);
        ASSERT_FALSE(text.empty()) << std::hex << entry << " of " << argument;
        long double expected = Reference(entry, strtold(argument.c_str(), nullptr));
        long double got = strtold(text.c_str(), nullptr);
        EXPECT_LE(fabsl(got - expected), fabsl(expected) * 2e-8L)
            << std::hex << entry << " of " << argument << " gave " << text;
    }
}

// The package's auxiliary entries, which BASICs and programs call at their published addresses, on both
// OS builds.
TEST(FpAuxiliaryEntries, EachAtItsPublishedAddress) {
    constexpr uint16_t CIX = 0xF2, INBUFF = 0xF3, FLPTR = 0xFC;
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        SCOPED_TRACE(model == DeviceModel::Atari800 ? "400/800" : "XL");
        ASSERT_TRUE(PowerUpWithOurRoms(model));
        RunTestFrames(40);

        SetFr1({0x41, 0x12, 0x34, 0x56, 0x78, 0x90});
        CallOs(0xDA46, 0, FR1); // ZF1: the register at X
        EXPECT_EQ(Peek(FR1), 0);
        EXPECT_EQ(Peek(FR1 + 5), 0);

        Ram.MainMemory[INBUFF] = Ram.MainMemory[INBUFF + 1] = 0;
        CallOs(0xDA51); // INTLBF
        EXPECT_EQ(PeekWord(INBUFF), 0x0580);

        PutBytes(0x3300, "   7X");
        SetVector(INBUFF, 0x3300);
        Ram.MainMemory[CIX] = 1;
        CallOs(0xDBA1); // SKPSPC
        EXPECT_EQ(Peek(CIX), 3);
        OsResult digit = CallOs(0xDBAF); // ISDIGT on '7'
        EXPECT_EQ(digit.P & 1, 0);
        EXPECT_EQ(digit.A, 7);
        Ram.MainMemory[CIX] = 4;
        EXPECT_EQ(CallOs(0xDBAF).P & 1, 1) << "X is no digit";
        Ram.MainMemory[CIX] = 0;
        EXPECT_EQ(CallOs(0xDBAF).P & 1, 1) << "nor is a blank";

        struct Normalized {
            Number before, after;
        } const normalized[] = {
            {{0x42, 0x00, 0x12, 0x34, 0x00, 0x56}, {0x41, 0x12, 0x34, 0x00, 0x56, 0x00}},
            {{0xC3, 0x00, 0x00, 0x07, 0x00, 0x00}, {0xC1, 0x07, 0x00, 0x00, 0x00, 0x00}}, // keeps the sign
            {{0x40, 0x12, 0x00, 0x00, 0x00, 0x00}, {0x40, 0x12, 0x00, 0x00, 0x00, 0x00}},
            {{0x45, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
            {{0x00, 0x00, 0x05, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, // below the range
        };
        for (const Normalized &n : normalized) {
            SetFr0(n.before);
            EXPECT_EQ(CallOs(0xDC00).P & 1, 0); // NORMALIZE
            for (int i = 0; i < 6; i++)
                EXPECT_EQ(Peek(FR0 + i), n.after[i]) << i;
        }

        const Number n = {0x40, 0x25, 0, 0, 0, 0};
        LoadBytes(0x3340, {n[0], n[1], n[2], n[3], n[4], n[5]});
        SetVector(FLPTR, 0x3340);
        CallOs(0xDD8D); // FLD0P
        EXPECT_EQ(Peek(FR0 + 1), 0x25);
        CallOs(0xDD9C); // FLD1P
        EXPECT_EQ(Peek(FR1 + 1), 0x25);
        SetFr0({0x40, 0x02, 0, 0, 0, 0});
        SetVector(FLPTR, 0x3350);
        CallOs(0xDDAB); // FST0P
        EXPECT_EQ(Peek(0x3351), 0x02);
        ASSERT_FALSE(CallOs(0xDDCC).P & 1); // EXP10 of 2
        CallOs(FASC);
        EXPECT_EQ(FascText(), "100");
        ASSERT_FALSE(CallOs(0xDED1).P & 1); // LOG10 of 100
        CallOs(FASC);
        EXPECT_EQ(FascText(), "2");
    }
}
