#include "host/monitor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/debug.h"
#include "core/machine.h"
#include "core/opcodes.h"
#include "core/rewind.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/state_file.h"
#include "input/typing.h"
#include "memory/memory_map.h"
#include "platform/audio.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "storage/regular_file.h"
#include "video/antic.h"
#include "video/players.h"

namespace {

// ---- words and numbers ----

// Splits a line into words; "quoted text" is one word (its quotes kept, \" and \\ inside it), and
// `a=b` is split into a, =, b.
bool SplitWords(const std::string &line, std::vector<std::string> &words, std::string &error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (isspace(static_cast<unsigned char>(c))) {
            i++;
        } else if (c == ';' || c == '#') {
            break; // a comment to the end of the line
        } else if (c == '"') {
            std::string word = "\"";
            for (i++;; i++) {
                if (i >= line.size()) return error = "a text without its closing quote", false;
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[++i] == 'n' ? '\n' : line[i];
                } else if (line[i] == '"') {
                    i++;
                    break;
                } else {
                    word += line[i];
                }
            }
            words.push_back(word);
        } else if (c == '=') {
            words.push_back("=");
            i++;
        } else {
            size_t start = i;
            while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])) && line[i] != '=' &&
                   line[i] != '"')
                i++;
            words.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

bool IsText(const std::string &word) {
    return !word.empty() && word[0] == '"';
}

std::string Lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// $hex, 0xhex, %binary, decimal, or a label, with an optional +n or -n after it.
bool ParseTerm(const std::string &text, int64_t &value, std::string &error) {
    if (text.empty()) return error = "a number is missing", false;
    int base = 10;
    size_t start = 0;
    if (text[0] == '$')
        base = 16, start = 1;
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        base = 16, start = 2;
    else if (text[0] == '%')
        base = 2, start = 1;
    else if (isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_' || text[0] == '.') {
        auto it = LabelAddresses.find(text);
        if (it == LabelAddresses.end()) return error = "unknown label '" + text + "'", false;
        value = it->second;
        return true;
    }
    if (start >= text.size()) return error = "bad number '" + text + "'", false;
    int64_t v = 0;
    for (size_t i = start; i < text.size(); i++) {
        const int c = tolower(static_cast<unsigned char>(text[i]));
        const int digit = isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (digit >= base) return error = "bad number '" + text + "'", false;
        v = v * base + digit;
        if (v > 0xFFFFFFFFLL) return error = "number too large '" + text + "'", false;
    }
    value = v;
    return true;
}

bool ParseNumber(const std::string &text, int64_t &value, std::string &error) {
    size_t op = text.find_first_of("+-", 1);
    if (op == std::string::npos) return ParseTerm(text, value, error);
    int64_t left, right;
    if (!ParseTerm(text.substr(0, op), left, error) || !ParseTerm(text.substr(op + 1), right, error))
        return false;
    value = text[op] == '+' ? left + right : left - right;
    return true;
}

bool ParseLimited(const std::string &text, int64_t high, int64_t &value, std::string &error) {
    if (!ParseNumber(text, value, error)) return false;
    if (value < 0 || value > high) return error = "'" + text + "' is out of range", false;
    return true;
}

bool ParseAddress(const std::string &text, uint16_t &address, std::string &error) {
    int64_t v;
    if (!ParseLimited(text, 0xFFFF, v, error)) return false;
    address = static_cast<uint16_t>(v);
    return true;
}

bool ParseRegister(const std::string &text, StopRegister &r) {
    static const char *const names[] = {"a", "x", "y", "s", "p", "pc"};
    const std::string t = Lower(text);
    for (int i = 0; i < 6; i++)
        if (t == names[i] || (i == 3 && t == "sp")) return r = static_cast<StopRegister>(i), true;
    return false;
}

void WriteRegister(StopRegister r, uint32_t v) {
    switch (r) {
    case StopRegister::A: Cpu.A = static_cast<uint8_t>(v); break;
    case StopRegister::X: Cpu.X = static_cast<uint8_t>(v); break;
    case StopRegister::Y: Cpu.Y = static_cast<uint8_t>(v); break;
    case StopRegister::S: Cpu.SP = static_cast<uint8_t>(v); break;
    case StopRegister::P:
        Cpu.NzFlags = static_cast<uint8_t>(v & (FlagN | FlagZ));
        Cpu.OtherFlags = static_cast<uint8_t>(v & ~(FlagN | FlagZ | 0x20));
        break;
    case StopRegister::PC: Cpu.PC = static_cast<uint16_t>(v); break;
    }
}

// Bytes given as numbers or "text" (ATASCII).
bool ParseBytes(const std::vector<std::string> &words, size_t from, std::vector<uint8_t> &bytes,
                std::string &error) {
    for (size_t i = from; i < words.size(); i++) {
        if (IsText(words[i])) {
            for (size_t k = 1; k < words[i].size(); k++)
                bytes.push_back(words[i][k] == '\n' ? 0x9B : static_cast<uint8_t>(words[i][k]));
            continue;
        }
        int64_t v;
        if (!ParseLimited(words[i], 0xFF, v, error)) return false;
        bytes.push_back(static_cast<uint8_t>(v));
    }
    if (bytes.empty()) return error = "no bytes given", false;
    return true;
}

// ---- text of the machine ----

char Hex(int v) {
    return "0123456789ABCDEF"[v & 15];
}

std::string Hex2(int v) {
    return {Hex(v >> 4), Hex(v)};
}

std::string Hex4(int v) {
    return Hex2(v >> 8) + Hex2(v);
}

// An ATASCII byte as a shown character.
char Printable(uint8_t b) {
    const uint8_t c = b & 0x7F;
    return c >= 0x20 && c < 0x7D ? static_cast<char>(c) : '.';
}

// Screen code (internal) to ASCII, inverse video ignored.
char FromInternal(uint8_t b) {
    const uint8_t c = b & 0x7F;
    if (c < 0x40) return static_cast<char>(c + 0x20);
    if (c < 0x60) return '.'; // graphics characters
    return c < 0x7B ? static_cast<char>(c) : '.';
}

std::string LabelFor(uint16_t address) {
    auto it = LabelNames.find(address);
    return it == LabelNames.end() ? std::string() : it->second;
}

std::string AddressText(uint16_t address, bool wide) {
    std::string label = LabelFor(address);
    if (!label.empty()) return label;
    return "$" + (wide ? Hex4(address) : Hex2(address));
}

// ---- run commands shared by the window and scripts ----

// The held keys a command pressed, released by the frame hook after their frames.
struct HeldKey {
    uint8_t Key;
    int FramesLeft;
};
std::vector<HeldKey> HeldKeys;

void HoldKey(uint8_t key, int frames) {
    HostKeyDown[key] = 1;
    for (HeldKey &h : HeldKeys)
        if (h.Key == key) return void(h.FramesLeft = frames);
    HeldKeys.push_back({key, frames});
}

void ReleaseHeldKeys() {
    for (size_t i = 0; i < HeldKeys.size();) {
        if (HeldKeys[i].FramesLeft > 0 && --HeldKeys[i].FramesLeft == 0) {
            HostKeyDown[HeldKeys[i].Key] = 0;
            HeldKeys.erase(HeldKeys.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
}

bool ScreenContains(const std::string &text, int32_t regionAddress, int32_t regionLength) {
    if (regionAddress < 0) return OsScreenText().find(text) != std::string::npos;
    std::string region;
    for (int32_t i = 0; i < regionLength; i++) {
        const uint8_t b = Ram.MainMemory[static_cast<uint16_t>(regionAddress + i)];
        region += b == 0x9B ? '\n' : static_cast<char>(b);
    }
    return region.find(text) != std::string::npos;
}

// ---- the commands ----

struct Call {
    const std::vector<std::string> &Words;
    bool Run; // false: check the form only
    MonitorReply Reply;
    size_t Count() const { return Words.size() - 1; }
    const std::string &Arg(size_t i) const { return Words[i + 1]; }
    bool Fail(const std::string &message) {
        Reply.Outcome = CommandOutcome::Error;
        Reply.Text = message;
        return false;
    }
    void Say(const std::string &text) { Reply.Text += text; }
};

using Handler = bool (*)(Call &);

bool Args(Call &c, size_t low, size_t high, const char *usage) {
    if (c.Count() < low || c.Count() > high) return c.Fail(std::string("usage: ") + usage);
    return true;
}

bool Address(Call &c, size_t i, uint16_t &address) {
    std::string error;
    if (!ParseAddress(c.Arg(i), address, error)) return c.Fail(error);
    return true;
}

bool Number(Call &c, size_t i, int64_t high, int64_t &value) {
    std::string error;
    if (!ParseLimited(c.Arg(i), high, value, error)) return c.Fail(error);
    return true;
}

bool Running(Call &c) {
    c.Reply.Outcome = CommandOutcome::Runs;
    return true;
}

bool DoBreak(Call &c) {
    uint16_t a;
    if (!Args(c, 1, 1, "break ADDRESS") || !Address(c, 0, a)) return false;
    if (!c.Run) return true;
    int id = AddStop({0, StopKind::Execute, a, a, StopRegister::A, 0});
    c.Say(DescribeStop(Debugger.Stops.back()) + "\n");
    (void)id;
    return true;
}

bool DoWatch(Call &c) {
    if (!Args(c, 1, 3, "watch [read|write|access] ADDRESS [END]")) return false;
    size_t i = 0;
    StopKind kind = StopKind::Access;
    const std::string first = Lower(c.Arg(0));
    if (first == "read" || first == "write" || first == "access") {
        kind = first == "read" ? StopKind::Read : first == "write" ? StopKind::Write : StopKind::Access;
        i = 1;
    }
    if (c.Count() <= i || c.Count() > i + 2) return c.Fail("usage: watch [read|write|access] ADDRESS [END]");
    uint16_t low, high;
    if (!Address(c, i, low)) return false;
    high = low;
    if (c.Count() == i + 2 && !Address(c, i + 1, high)) return false;
    if (high < low) return c.Fail("the end comes before the start");
    if (!c.Run) return true;
    AddStop({0, kind, low, high, StopRegister::A, 0});
    c.Say(DescribeStop(Debugger.Stops.back()) + "\n");
    return true;
}

bool DoBreakIf(Call &c) {
    // breakif A = $40 (the = is its own word)
    StopRegister r;
    if (c.Count() != 3 || c.Arg(1) != "=" || !ParseRegister(c.Arg(0), r))
        return c.Fail("usage: breakif A|X|Y|S|P|PC = VALUE");
    int64_t v;
    if (!Number(c, 2, r == StopRegister::PC ? 0xFFFF : 0xFF, v)) return false;
    if (!c.Run) return true;
    AddStop({0, StopKind::Register, 0, 0, r, static_cast<uint32_t>(v)});
    c.Say(DescribeStop(Debugger.Stops.back()) + "\n");
    return true;
}

bool DoBreakLine(Call &c) {
    int64_t v;
    if (!Args(c, 1, 1, "breakline SCANLINE") || !Number(c, 0, 311, v)) return false;
    if (!c.Run) return true;
    AddStop({0, StopKind::Line, static_cast<uint16_t>(v), 0, StopRegister::A, 0});
    c.Say(DescribeStop(Debugger.Stops.back()) + "\n");
    return true;
}

bool DoBreakFrame(Call &c) {
    int64_t v;
    if (!Args(c, 1, 1, "breakframe FRAME") || !Number(c, 0, 0xFFFFFFFF, v)) return false;
    if (!c.Run) return true;
    AddStop({0, StopKind::Frame, 0, 0, StopRegister::A, static_cast<uint32_t>(v)});
    c.Say(DescribeStop(Debugger.Stops.back()) + "\n");
    return true;
}

bool DoDelete(Call &c) {
    if (!Args(c, 1, 1, "delete N|all")) return false;
    if (Lower(c.Arg(0)) == "all") {
        if (c.Run) DeleteAllStops();
        return true;
    }
    int64_t id;
    if (!Number(c, 0, 1 << 30, id)) return false;
    if (c.Run && !DeleteStop(static_cast<int>(id))) return c.Fail("no stop #" + c.Arg(0));
    return true;
}

bool DoBreaks(Call &c) {
    if (!Args(c, 0, 0, "breaks")) return false;
    if (!c.Run) return true;
    if (Debugger.Stops.empty()) c.Say("no stops\n");
    for (const StopPoint &s : Debugger.Stops)
        c.Say(DescribeStop(s) + "\n");
    return true;
}

bool DoStep(Call &c) {
    int64_t n = 1;
    if (!Args(c, 0, 1, "step [COUNT]") || (c.Count() == 1 && !Number(c, 0, 1 << 30, n))) return false;
    if (n < 1) return c.Fail("step takes a count from 1");
    if (c.Run) StartStep(StepKind::Instructions, n);
    return Running(c);
}

bool DoOver(Call &c) {
    if (!Args(c, 0, 0, "over")) return false;
    if (c.Run) StartStep(StepKind::Over, 0);
    return Running(c);
}

bool DoReturn(Call &c) {
    if (!Args(c, 0, 0, "return")) return false;
    if (c.Run) StartStep(StepKind::Return, 0);
    return Running(c);
}

bool DoContinue(Call &c) {
    if (!Args(c, 0, 0, "continue")) return false;
    if (c.Run) Script.Waiting = ScriptState::Wait::Stop;
    return Running(c);
}

bool DoFrames(Call &c) {
    int64_t n;
    if (!Args(c, 1, 1, "frames COUNT") || !Number(c, 0, 100000000, n)) return false;
    if (n < 1) return c.Fail("frames takes a count from 1");
    if (c.Run) {
        Script.Waiting = ScriptState::Wait::Frames;
        Script.FramesLeft = n;
    }
    return Running(c);
}

bool DoCycles(Call &c) {
    int64_t n;
    if (!Args(c, 1, 1, "cycles COUNT") || !Number(c, 0, 1LL << 31, n)) return false;
    if (n < 1) return c.Fail("cycles takes a count from 1");
    if (c.Run) StartStep(StepKind::Cycles, n);
    return Running(c);
}

bool DoRegs(Call &c) {
    if (!Args(c, 0, 0, "regs")) return false;
    if (c.Run) c.Say(RegistersText());
    return true;
}

bool DoSetReg(Call &c) {
    StopRegister r;
    if (c.Count() != 3 || c.Arg(1) != "=" || !ParseRegister(c.Arg(0), r))
        return c.Fail("usage: setreg A|X|Y|S|P|PC = VALUE");
    int64_t v;
    if (!Number(c, 2, r == StopRegister::PC ? 0xFFFF : 0xFF, v)) return false;
    if (c.Run) WriteRegister(r, static_cast<uint32_t>(v));
    return true;
}

bool DoDisassemble(Call &c) {
    uint16_t a = Cpu.PC;
    int64_t n = 16;
    if (!Args(c, 0, 2, "dis [ADDRESS [COUNT]]")) return false;
    if (c.Count() >= 1 && !Address(c, 0, a)) return false;
    if (c.Count() == 2 && !Number(c, 1, 1000, n)) return false;
    if (c.Run) c.Say(DisassemblyAt(a, static_cast<int>(n), Cpu.PC));
    return true;
}

bool DoMemory(Call &c) {
    uint16_t a;
    int64_t rows = 8;
    if (!Args(c, 1, 2, "mem ADDRESS [ROWS]") || !Address(c, 0, a)) return false;
    if (c.Count() == 2 && !Number(c, 1, 4096, rows)) return false;
    if (!c.Run) return true;
    MemoryPaneAddress = a;
    c.Say(MemoryRows(a, static_cast<int>(rows)));
    return true;
}

// Monitor writes go where the CPU's would: RAM and the registers; ROM stays as it is.
void PokeByte(uint16_t address, uint8_t value) {
    if (address >= AddressMap.HardwareReadLow && address <= AddressMap.HardwareReadHigh) {
        HardwareWrite(address, value);
        return;
    }
    Ram.MainMemory[address] = value;
}

bool DoSet(Call &c) {
    uint16_t a;
    std::vector<uint8_t> bytes;
    std::string error;
    if (c.Count() < 2) return c.Fail("usage: set ADDRESS BYTE|\"TEXT\"...");
    if (!Address(c, 0, a)) return false;
    if (!ParseBytes(c.Words, 2, bytes, error)) return c.Fail(error);
    if (c.Run)
        for (size_t i = 0; i < bytes.size(); i++)
            PokeByte(static_cast<uint16_t>(a + i), bytes[i]);
    return true;
}

bool DoFill(Call &c) {
    uint16_t low, high;
    std::vector<uint8_t> bytes;
    std::string error;
    if (c.Count() < 3) return c.Fail("usage: fill START END BYTE|\"TEXT\"...");
    if (!Address(c, 0, low) || !Address(c, 1, high)) return false;
    if (high < low) return c.Fail("the end comes before the start");
    if (!ParseBytes(c.Words, 3, bytes, error)) return c.Fail(error);
    if (c.Run)
        for (uint32_t i = 0; i <= static_cast<uint32_t>(high - low); i++)
            PokeByte(static_cast<uint16_t>(low + i), bytes[i % bytes.size()]);
    return true;
}

bool DoFind(Call &c) {
    uint16_t low, high;
    std::vector<uint8_t> bytes;
    std::string error;
    if (c.Count() < 3) return c.Fail("usage: find START END BYTE|\"TEXT\"...");
    if (!Address(c, 0, low) || !Address(c, 1, high)) return false;
    if (high < low) return c.Fail("the end comes before the start");
    if (!ParseBytes(c.Words, 3, bytes, error)) return c.Fail(error);
    if (!c.Run) return true;
    int found = 0;
    for (uint32_t a = low; a + bytes.size() - 1 <= high; a++) {
        if (std::memcmp(Ram.MainMemory + a, bytes.data(), bytes.size()) != 0) continue;
        if (++found <= 64) c.Say("$" + Hex4(static_cast<int>(a)) + "\n");
    }
    if (found > 64) c.Say("... " + std::to_string(found) + " in all\n");
    if (!found) c.Say("not found\n");
    return true;
}

bool DoDisplayList(Call &c) {
    uint16_t a = static_cast<uint16_t>(Ram.MainMemory[0xD402] | Ram.MainMemory[0xD403] << 8);
    if (!Args(c, 0, 1, "dlist [ADDRESS]") || (c.Count() == 1 && !Address(c, 0, a))) return false;
    if (!c.Run) return true;
    static const char *const blanks[] = {"blank 1", "blank 2", "blank 3", "blank 4",
                                         "blank 5", "blank 6", "blank 7", "blank 8"};
    for (int n = 0; n < 200; n++) {
        const uint8_t ins = Ram.MainMemory[a];
        std::string line = "$" + Hex4(a) + "  " + Hex2(ins);
        const int mode = ins & 0x0F;
        uint16_t next = static_cast<uint16_t>(a + 1);
        if (mode == 0) {
            line += "      " + std::string(blanks[(ins >> 4) & 7]);
            if (ins & 0x80) line += " DLI";
        } else if (mode == 1) {
            const uint16_t target =
                static_cast<uint16_t>(Ram.MainMemory[next] | Ram.MainMemory[(next + 1) & 0xFFFF] << 8);
            line += " " + Hex2(Ram.MainMemory[next]) + " " + Hex2(Ram.MainMemory[(next + 1) & 0xFFFF]) +
                    ((ins & 0x40) ? " JVB " : " JMP ") + AddressText(target, true);
            if (ins & 0x80) line += " DLI";
            c.Say(line + "\n");
            if (ins & 0x40) break;
            a = target;
            continue;
        } else {
            if (ins & 0x40) {
                const uint16_t scan =
                    static_cast<uint16_t>(Ram.MainMemory[next] | Ram.MainMemory[(next + 1) & 0xFFFF] << 8);
                line += " " + Hex2(Ram.MainMemory[next]) + " " + Hex2(Ram.MainMemory[(next + 1) & 0xFFFF]) +
                        " mode " + std::to_string(mode) + " LMS " + AddressText(scan, true);
                next = static_cast<uint16_t>(next + 2);
            } else {
                line += "       mode " + std::to_string(mode);
            }
            if (ins & 0x80) line += " DLI";
            if (ins & 0x20) line += " VSCROL";
            if (ins & 0x10) line += " HSCROL";
        }
        c.Say(line + "\n");
        a = next;
    }
    return true;
}

// Register names of the chips, by offset; empty where the address has no register.
struct Chip {
    const char *Name;
    uint16_t Base;
    int Count;
    const char *const *Names;
};
const char *const GtiaNames[32] = {
    "HPOSP0/M0PF",  "HPOSP1/M1PF",  "HPOSP2/M2PF", "HPOSP3/M3PF", "HPOSM0/P0PF",  "HPOSM1/P1PF",
    "HPOSM2/P2PF",  "HPOSM3/P3PF",  "SIZEP0/M0PL", "SIZEP1/M1PL", "SIZEP2/M2PL",  "SIZEP3/M3PL",
    "SIZEM/P0PL",   "GRAFP0/P1PL",  "GRAFP1/P2PL", "GRAFP2/P3PL", "GRAFP3/TRIG0", "GRAFM/TRIG1",
    "COLPM0/TRIG2", "COLPM1/TRIG3", "COLPM2/PAL",  "COLPM3",      "COLPF0",       "COLPF1",
    "COLPF2",       "COLPF3",       "COLBK",       "PRIOR",       "VDELAY",       "GRACTL",
    "HITCLR",       "CONSOL"};
const char *const PokeyNames[16] = {
    "AUDF1/POT0", "AUDC1/POT1",   "AUDF2/POT2",    "AUDC2/POT3",    "AUDF3/POT4",    "AUDC3/POT5",
    "AUDF4/POT6", "AUDC4/POT7",   "AUDCTL/ALLPOT", "STIMER/KBCODE", "SKREST/RANDOM", "POTGO",
    "",           "SEROUT/SERIN", "IRQEN/IRQST",   "SKCTL/SKSTAT"};
const char *const PiaNames[4] = {"PORTA", "PORTB", "PACTL", "PBCTL"};
const char *const AnticNames[16] = {"DMACTL", "CHACTL", "DLISTL",  "DLISTH",      "HSCROL", "VSCROL",
                                    "",       "PMBASE", "",        "CHBASE",      "WSYNC",  "VCOUNT",
                                    "PENH",   "PENV",   "NMIEN/-", "NMIRES/NMIST"};

bool DoIo(Call &c) {
    if (!Args(c, 0, 1, "io [antic|gtia|pokey|pia]")) return false;
    const std::string which = c.Count() ? Lower(c.Arg(0)) : "all";
    const bool is5200 = Is5200();
    const Chip chips[] = {{"antic", 0xD400, 16, AnticNames},
                          {"gtia", static_cast<uint16_t>(is5200 ? 0xC000 : 0xD000), 32, GtiaNames},
                          {"pokey", static_cast<uint16_t>(is5200 ? 0xE800 : 0xD200), 16, PokeyNames},
                          {"pia", 0xD300, 4, PiaNames}};
    bool known = which == "all";
    for (const Chip &chip : chips)
        known |= which == chip.Name;
    if (!known) return c.Fail("usage: io [antic|gtia|pokey|pia]");
    if (!c.Run) return true;
    for (const Chip &chip : chips) {
        if (which != "all" && which != chip.Name) continue;
        if (is5200 && chip.Base == 0xD300) continue; // the 5200 has no PIA
        c.Say(std::string(chip.Name) + " (written / read)\n");
        for (int i = 0; i < chip.Count; i++) {
            if (!*chip.Names[i]) continue;
            const uint16_t a = static_cast<uint16_t>(chip.Base + i);
            // RANDOM would move on when read; it is shown as written only.
            const bool sideEffect = (a & 0xFF0F) == 0xD20A || (is5200 && (a & 0xFF0F) == 0xE80A);
            char line[64];
            snprintf(line, sizeof line, "  $%04X %-14s %02X / %s\n", a, chip.Names[i], Ram.MainMemory[a],
                     sideEffect ? "--" : Hex2(HardwareRead(a)).c_str());
            c.Say(line);
        }
    }
    return true;
}

bool DoPlayers(Call &c) {
    if (!Args(c, 0, 0, "pm")) return false;
    if (!c.Run) return true;
    char line[96];
    for (int i = 0; i < 4; i++) {
        snprintf(line, sizeof line, "player %d  x %3d  size %d  graphics %02X  colour %02X\n", i,
                 GtiaPlayers.PlanInputs.HposPlayer[i], GtiaPlayers.PlanInputs.SizePlayer[i],
                 GtiaPlayers.GrafPlayer[i], GtiaPlayers.PlanInputs.ColPm[i]);
        c.Say(line);
    }
    for (int i = 0; i < 4; i++) {
        snprintf(line, sizeof line, "missile %d x %3d  size %d\n", i, GtiaPlayers.PlanInputs.HposMissile[i],
                 GtiaPlayers.PlanInputs.SizeMissile[i]);
        c.Say(line);
    }
    snprintf(line, sizeof line, "GRAFM %02X  PMBASE %02X  GRACTL %02X  VDELAY %02X  PRIOR %02X\n",
             GtiaPlayers.GrafMissile, GtiaPlayers.Pmbase, GtiaPlayers.Gractl, GtiaPlayers.Vdelay,
             GtiaPlayers.PlanInputs.Prior);
    c.Say(line);
    return true;
}

bool DoLabels(Call &c) {
    if (!Args(c, 1, 1, "labels FILE")) return false;
    // Checking a script reads its labels too, so that the lines after may name them.
    std::string path = IsText(c.Arg(0)) ? c.Arg(0).substr(1) : c.Arg(0), error;
    int n = LoadLabels(path, &error);
    if (n < 0) return c.Fail(error);
    if (c.Run) c.Say(std::to_string(n) + " labels\n");
    return true;
}

bool DoType(Call &c) {
    if (c.Count() != 1 || !IsText(c.Arg(0))) return c.Fail("usage: type \"TEXT\" (\\n is Return)");
    const std::string text = c.Arg(0).substr(1);
    for (char ch : text) {
        uint8_t key;
        bool shift;
        if (!KeysForCharacter(ch, &key, &shift)) return c.Fail(std::string("cannot type '") + ch + "'");
    }
    if (c.Run) StartTyping(text, 0);
    return true;
}

bool DoPress(Call &c) {
    if (!Args(c, 1, 2, "press start|select|option|help|reset [FRAMES]")) return false;
    const std::string k = Lower(c.Arg(0));
    uint8_t key = k == "option"   ? VK_F1
                  : k == "select" ? VK_F2
                  : k == "start"  ? VK_F3
                  : k == "help"   ? VK_F4
                  : k == "reset"  ? VK_F12
                                  : 0;
    if (!key) return c.Fail("usage: press start|select|option|help|reset [FRAMES]");
    int64_t frames = 4;
    if (c.Count() == 2 && !Number(c, 1, 100000, frames)) return false;
    if (c.Run) HoldKey(key, static_cast<int>(frames < 1 ? 1 : frames));
    return true;
}

bool DoJoystick(Call &c) {
    if (!Args(c, 1, 1, "joy up|down|left|right|upleft|upright|downleft|downright|centre")) return false;
    const std::string d = Lower(c.Arg(0));
    const bool up = d.find("up") != std::string::npos, down = d.find("down") != std::string::npos;
    const bool left = d.find("left") != std::string::npos, right = d.find("right") != std::string::npos;
    if (!(up || down || left || right) && d != "centre" && d != "center")
        return c.Fail("usage: joy up|down|left|right|upleft|upright|downleft|downright|centre");
    if (c.Run) {
        HostKeyDown[VK_UP] = up, HostKeyDown[VK_DOWN] = down;
        HostKeyDown[VK_LEFT] = left, HostKeyDown[VK_RIGHT] = right;
    }
    return true;
}

bool DoTrigger(Call &c) {
    if (!Args(c, 1, 1, "trig pressed|released")) return false;
    const std::string s = Lower(c.Arg(0));
    if (s != "pressed" && s != "released" && s != "1" && s != "0")
        return c.Fail("usage: trig pressed|released");
    if (c.Run) HostKeyDown[VK_CONTROL] = s == "pressed" || s == "1";
    return true;
}

bool DoWaitText(Call &c) {
    if (c.Count() < 1 || c.Count() > 2 || !IsText(c.Arg(0)))
        return c.Fail("usage: waittext \"TEXT\" [FRAMES]");
    int64_t frames = 3000;
    if (c.Count() == 2 && !Number(c, 1, 100000000, frames)) return false;
    if (c.Run) {
        Script.Waiting = ScriptState::Wait::Text;
        Script.Text = c.Arg(0).substr(1);
        Script.FramesLeft = frames;
        Script.RegionAddress = -1;
    }
    return Running(c);
}

bool DoWaitMemory(Call &c) {
    if (c.Count() < 3 || c.Count() > 4 || !IsText(c.Arg(2)))
        return c.Fail("usage: waitmem ADDRESS LENGTH \"TEXT\" [FRAMES]");
    uint16_t a;
    int64_t length, frames = 3000;
    if (!Address(c, 0, a) || !Number(c, 1, 0x10000, length)) return false;
    if (c.Count() == 4 && !Number(c, 3, 100000000, frames)) return false;
    if (c.Run) {
        Script.Waiting = ScriptState::Wait::Text;
        Script.Text = c.Arg(2).substr(1);
        Script.FramesLeft = frames;
        Script.RegionAddress = a;
        Script.RegionLength = static_cast<int32_t>(length);
    }
    return Running(c);
}

bool DoExpect(Call &c) {
    const char *usage =
        "usage: expect ADDRESS = BYTE... | expect A|X|Y|S|P|PC = VALUE | expect text \"TEXT\"";
    if (c.Count() == 2 && Lower(c.Arg(0)) == "text" && IsText(c.Arg(1))) {
        if (!c.Run) return true;
        const std::string text = c.Arg(1).substr(1);
        if (ScreenContains(text, -1, 0)) return true;
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = "expected the screen to show \"" + text + "\"";
        return false;
    }
    if (c.Count() < 3 || c.Arg(1) != "=") return c.Fail(usage);
    StopRegister r;
    if (ParseRegister(c.Arg(0), r)) {
        int64_t v;
        if (c.Count() != 3 || !Number(c, 2, r == StopRegister::PC ? 0xFFFF : 0xFF, v)) return false;
        if (!c.Run || RegisterValue(r) == v) return true;
        const int width = r == StopRegister::PC ? 4 : 2;
        char text[96];
        snprintf(text, sizeof text, "expected %s = $%0*X, found $%0*X", c.Arg(0).c_str(), width,
                 static_cast<unsigned>(v), width, RegisterValue(r));
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = text;
        return false;
    }
    uint16_t a;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Address(c, 0, a)) return false;
    if (!ParseBytes(c.Words, 3, bytes, error)) return c.Fail(error);
    if (!c.Run) return true;
    for (size_t i = 0; i < bytes.size(); i++) {
        const uint16_t at = static_cast<uint16_t>(a + i);
        if (Ram.MainMemory[at] == bytes[i]) continue;
        char text[96];
        snprintf(text, sizeof text, "expected $%02X at $%04X, found $%02X", bytes[i], at, Ram.MainMemory[at]);
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = text;
        return false;
    }
    return true;
}

std::string PathArg(const std::string &word) {
    return IsText(word) ? word.substr(1) : word;
}

bool DoScreenshot(Call &c) {
    if (!Args(c, 1, 1, "screenshot FILE.png")) return false;
    const std::string path = PathArg(c.Arg(0));
    if (path.size() < 5 || Lower(path.substr(path.size() - 4)) != ".png")
        return c.Fail("screenshot takes a file name ending in .png");
    if (c.Run && !SaveScreenshotPng(path)) {
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = "cannot write " + path;
        return false;
    }
    return true;
}

bool DoWav(Call &c) {
    if (!Args(c, 1, 1, "wav FILE.wav")) return false;
    const std::string path = PathArg(c.Arg(0));
    if (path.size() < 5 || Lower(path.substr(path.size() - 4)) != ".wav")
        return c.Fail("wav takes a file name ending in .wav");
    if (!c.Run) return true;
    if (!AudioDevice.RecordTo) {
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = "the sound goes to a WAV file only headless (--headless)";
        return false;
    }
    if (!AudioDevice.RecordTo(path.c_str())) {
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = "cannot write " + path;
        return false;
    }
    return true;
}

// A state is saved or loaded at the start of the next frame's work; a script goes on after it.
bool StateRequest(Call &c, const char *usage, void (*request)(const std::string &)) {
    if (!Args(c, 1, 1, usage)) return false;
    if (!c.Run) return true;
    request(PathArg(c.Arg(0)));
    if (!Script.Loaded || Script.Finished) {
        c.Say("at the next frame's work\n");
        return true;
    }
    Script.Waiting = ScriptState::Wait::Frames;
    Script.FramesLeft = 1;
    return Running(c);
}

bool DoSaveState(Call &c) {
    return StateRequest(c, "savestate FILE", RequestStateSave);
}

bool DoLoadState(Call &c) {
    return StateRequest(c, "loadstate FILE", RequestStateLoad);
}

bool DoDump(Call &c) {
    if (!Args(c, 1, 1, "dump FOLDER")) return false;
    if (c.Run && !DumpMemoryTo(PathArg(c.Arg(0)))) {
        c.Reply.Outcome = CommandOutcome::Failed;
        c.Reply.Text = "cannot write the memory dumps into " + PathArg(c.Arg(0));
        return false;
    }
    return true;
}

bool DoScreen(Call &c) {
    if (!Args(c, 0, 0, "screen")) return false;
    if (c.Run) c.Say(OsScreenText());
    return true;
}

bool DoQuit(Call &c) {
    if (!Args(c, 0, 0, "quit")) return false;
    if (c.Run) {
        Script.Next = Script.Lines.size();
        QuitPosted = 1;
    }
    return true;
}

bool DoHelp(Call &c) {
    if (c.Run) c.Say(MonitorHelpText());
    return true;
}

struct CommandEntry {
    const char *Name;
    const char *Short; // or nullptr
    Handler Run;
};

const CommandEntry Commands[] = {
    {"break", "b", DoBreak},
    {"watch", "w", DoWatch},
    {"breakif", nullptr, DoBreakIf},
    {"breakline", nullptr, DoBreakLine},
    {"breakframe", nullptr, DoBreakFrame},
    {"delete", "del", DoDelete},
    {"breaks", "bl", DoBreaks},
    {"step", "s", DoStep},
    {"over", "o", DoOver},
    {"return", "ret", DoReturn},
    {"continue", "c", DoContinue},
    {"frames", "f", DoFrames},
    {"cycles", nullptr, DoCycles},
    {"regs", "r", DoRegs},
    {"setreg", nullptr, DoSetReg},
    {"dis", "d", DoDisassemble},
    {"mem", "m", DoMemory},
    {"set", nullptr, DoSet},
    {"fill", nullptr, DoFill},
    {"find", nullptr, DoFind},
    {"dlist", nullptr, DoDisplayList},
    {"io", nullptr, DoIo},
    {"pm", nullptr, DoPlayers},
    {"labels", nullptr, DoLabels},
    {"type", nullptr, DoType},
    {"press", nullptr, DoPress},
    {"joy", nullptr, DoJoystick},
    {"trig", nullptr, DoTrigger},
    {"waittext", nullptr, DoWaitText},
    {"waitmem", nullptr, DoWaitMemory},
    {"expect", nullptr, DoExpect},
    {"screenshot", nullptr, DoScreenshot},
    {"dump", nullptr, DoDump},
    {"wav", nullptr, DoWav},
    {"savestate", nullptr, DoSaveState},
    {"loadstate", nullptr, DoLoadState},
    {"screen", nullptr, DoScreen},
    {"quit", nullptr, DoQuit},
    {"help", "?", DoHelp},
};

MonitorReply Carry(const std::string &line, bool run) {
    std::vector<std::string> words;
    std::string error;
    MonitorReply reply;
    if (!SplitWords(line, words, error)) return {CommandOutcome::Error, error};
    if (words.empty()) return reply;
    const std::string name = Lower(words[0]);
    for (const CommandEntry &entry : Commands) {
        if (name != entry.Name && !(entry.Short && name == entry.Short)) continue;
        Call call{words, run, {}};
        entry.Run(call);
        return call.Reply;
    }
    return {CommandOutcome::Error, "unknown command '" + words[0] + "' (help lists them)"};
}

// ---- scripts ----

void FinishScript(int status, const std::string &message) {
    Script.Finished = true;
    Script.Waiting = ScriptState::Wait::None;
    Script.ExitStatus = status;
    if (!message.empty()) fprintf(stderr, "vantrel: %s\n", message.c_str());
}

// Carries out lines until one runs the machine on or the script ends. True when the script has ended.
bool ResumeScript() {
    Script.Waiting = ScriptState::Wait::None;
    while (!Script.Finished && Script.Next < Script.Lines.size()) {
        const size_t number = Script.Next + 1;
        MonitorReply reply = Carry(Script.Lines[Script.Next++], true);
        if (!reply.Text.empty() && reply.Outcome == CommandOutcome::Done) fputs(reply.Text.c_str(), stdout);
        if (reply.Outcome == CommandOutcome::Failed) {
            FinishScript(1, "script line " + std::to_string(number) + ": " + reply.Text);
            return true;
        }
        if (reply.Outcome == CommandOutcome::Error) {
            FinishScript(2, "script line " + std::to_string(number) + ": " + reply.Text);
            return true;
        }
        if (reply.Outcome == CommandOutcome::Runs) {
            // A step or continue waits for the stop it ends with.
            if (Script.Waiting == ScriptState::Wait::None) Script.Waiting = ScriptState::Wait::Stop;
            return false;
        }
    }
    if (!Script.Finished) FinishScript(0, "");
    return true;
}

size_t ScriptLineNumber() {
    return Script.Next; // the line that ran the machine on, counted from 1
}

// ---- hooks ----

void StoppedInWindow(const char *why);

void StopHook(const char *why) {
    if (Script.Loaded && !Script.Finished) {
        if (Script.Waiting == ScriptState::Wait::Stop || Script.Waiting == ScriptState::Wait::None) {
            printf("stop: %s at $%04X\n", why, Cpu.PC);
            if (ResumeScript()) QuitRequested = 1;
        }
        return;
    }
    if (MonitorWindowOpen) StoppedInWindow(why);
}

LoopExit FrameHook() {
    ReleaseHeldKeys();
    if (!Script.Loaded || Script.Finished) {
        if (MonitorWindowOpen && Script.Waiting == ScriptState::Wait::Frames && --Script.FramesLeft <= 0) {
            // The window's "frames N" ends at the next instruction.
            Script.Waiting = ScriptState::Wait::None;
            StartStep(StepKind::Instructions, 1);
        }
        return LoopExit::None;
    }
    bool resume = false;
    switch (Script.Waiting) {
    case ScriptState::Wait::None: resume = true; break; // the script's start
    case ScriptState::Wait::Frames: resume = --Script.FramesLeft <= 0; break;
    case ScriptState::Wait::Text:
        if (ScreenContains(Script.Text, Script.RegionAddress, Script.RegionLength)) {
            resume = true;
        } else if (--Script.FramesLeft <= 0) {
            FinishScript(1, "script line " + std::to_string(ScriptLineNumber()) + ": \"" + Script.Text +
                                "\" did not appear");
            return LoopExit::Limit;
        }
        break;
    case ScriptState::Wait::Stop: break;
    }
    if (resume) RewindBreak(); // what the script does next the rewind cannot repeat
    if (resume && ResumeScript()) return LoopExit::Limit;
    return QuitPosted ? LoopExit::Limit : LoopExit::None;
}

void StoppedInWindow(const char *why) {
    MonitorStopped = true;
    Script.Waiting = ScriptState::Wait::None;
    if (PlatformWindow.MonitorStopped) PlatformWindow.MonitorStopped(why);
    while (MonitorStopped && !QuitPosted) {
        if (PlatformWindow.WaitMessage)
            PlatformWindow.WaitMessage();
        else
            break;
    }
    if (QuitPosted) QuitRequested = 1;
}

} // namespace

MonitorReply MonitorCommand(const std::string &line) {
    RewindBreak();
    MonitorReply reply = Carry(line, true);
    // A run command from the window's monitor lets a stopped machine go on.
    if (reply.Outcome == CommandOutcome::Runs) {
        if (Script.Waiting == ScriptState::Wait::Stop) Script.Waiting = ScriptState::Wait::None;
        MonitorStopped = false;
    }
    return reply;
}

std::string CheckMonitorCommand(const std::string &line) {
    MonitorReply reply = Carry(line, false);
    return reply.Outcome == CommandOutcome::Error ? reply.Text : std::string();
}

const char *MonitorHelpText() {
    return "Numbers: $hex, decimal, %binary or a label, with +n or -n. Texts in double quotes (\\n is "
           "Return).\n"
           "break ADDR (b)          stop before the instruction at ADDR\n"
           "watch [read|write|access] ADDR [END] (w)   stop after an instruction reading or writing there\n"
           "breakif REG = VALUE     stop when A, X, Y, S, P or PC holds VALUE after an instruction\n"
           "breakline N, breakframe N   stop when the beam reaches scanline N, or frame N begins\n"
           "breaks (bl), delete N|all (del)\n"
           "step [N] (s), over (o), return (ret), continue (c), frames N (f), cycles N\n"
           "regs (r), setreg REG = VALUE, dis [ADDR [N]] (d), mem ADDR [ROWS] (m)\n"
           "set ADDR BYTES, fill START END BYTES, find START END BYTES   (bytes: numbers or \"text\")\n"
           "dlist [ADDR], io [antic|gtia|pokey|pia], pm, labels FILE\n"
           "type \"TEXT\", press start|select|option|help|reset [FRAMES], joy DIRECTION, trig "
           "pressed|released\n"
           "waittext \"TEXT\" [FRAMES], waitmem ADDR LENGTH \"TEXT\" [FRAMES]\n"
           "expect ADDR = BYTES, expect REG = VALUE, expect text \"TEXT\"\n"
           "screen (the OS text screen), screenshot FILE.png, dump FOLDER, wav FILE.wav (from now on)\n"
           "savestate FILE, loadstate FILE (at the next frame's work), quit\n";
}

namespace {

// A text file's lines, read only from a regular file (a FIFO would wait for ever). false when it cannot be.
bool ReadTextLines(const std::string &path, std::vector<std::string> &lines) {
    FILE *file = OpenRegularFile(path);
    if (!file) return false;
    std::string line;
    for (int c; (c = fgetc(file)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    const bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

} // namespace

int LoadLabels(const std::string &path, std::string *error) {
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines)) {
        *error = "cannot read " + path;
        return -1;
    }
    int count = 0;
    std::string line;
    bool exports = false; // inside a map file's exports list
    auto add = [&count](const std::string &name, const std::string &hex) {
        char *end = nullptr;
        unsigned long v = strtoul(hex.c_str(), &end, 16);
        if (name.empty() || !end || *end || v > 0xFFFF) return;
        const std::string clean = name[0] == '.' ? name.substr(1) : name;
        LabelAddresses[clean] = static_cast<uint16_t>(v);
        if (!LabelNames.count(static_cast<uint16_t>(v))) LabelNames[static_cast<uint16_t>(v)] = clean;
        count++;
    };
    for (const std::string &line : lines) {
        std::istringstream in(line);
        std::string a, b, c, d, e, f;
        in >> a >> b >> c;
        if (a == "al") {
            add(c, b); // al 00200C .name
            continue;
        }
        if (line.rfind("Exports list", 0) == 0) {
            exports = true;
            continue;
        }
        if (exports) {
            if (line.find(':') != std::string::npos && line.find("list") != std::string::npos) break;
            // name  00200C RLA    name  00200E RLA
            std::istringstream row(line);
            std::string name, hex, flags;
            while (row >> name >> hex >> flags)
                add(name, hex);
        }
    }
    if (count == 0) {
        *error = "no labels in " + path;
        return -1;
    }
    return count;
}

std::string DisassembleOne(uint16_t address, int *length) {
    const uint8_t op = Ram.MainMemory[address];
    const OpcodeInfo &info = opcode_table::Table[op];
    const uint8_t b1 = Ram.MainMemory[static_cast<uint16_t>(address + 1)];
    const uint8_t b2 = Ram.MainMemory[static_cast<uint16_t>(address + 2)];
    int n = 1;
    switch (info.Mode) {
    case AddressMode::Implied:
    case AddressMode::Accumulator: n = 1; break;
    case AddressMode::Immediate:
    case AddressMode::ZeroPage:
    case AddressMode::ZeroPageX:
    case AddressMode::ZeroPageY:
    case AddressMode::IndirectX:
    case AddressMode::IndirectY:
    case AddressMode::Relative: n = 2; break;
    default: n = 3; break;
    }
    if (op == 0x00) n = 2; // BRK skips a byte
    *length = n;
    std::string text;
    for (const char *p = info.Format; *p; p++) {
        if (p[0] == '%' && p[1] == '2' && p[2] == 'x') {
            const bool zeroPage = info.Mode == AddressMode::ZeroPage || info.Mode == AddressMode::ZeroPageX ||
                                  info.Mode == AddressMode::ZeroPageY ||
                                  info.Mode == AddressMode::IndirectX || info.Mode == AddressMode::IndirectY;
            std::string label = zeroPage ? LabelFor(b1) : std::string();
            if (!label.empty() && !text.empty() && text.back() == '$') text.pop_back();
            text += label.empty() ? Hex2(b1) : label;
            p += 2;
        } else if (p[0] == '%' && p[1] == '4' && p[2] == 'x') {
            const uint16_t target = info.Mode == AddressMode::Relative
                                        ? static_cast<uint16_t>(address + 2 + static_cast<int8_t>(b1))
                                        : static_cast<uint16_t>(b1 | b2 << 8);
            std::string label = LabelFor(target);
            if (!label.empty() && !text.empty() && text.back() == '$') text.pop_back();
            text += label.empty() ? Hex4(target) : label;
            p += 2;
        } else {
            text += *p;
        }
    }
    return text;
}

std::string DisassemblyAt(uint16_t address, int count, uint16_t mark) {
    std::string out;
    for (int i = 0; i < count; i++) {
        int length;
        std::string ins = DisassembleOne(address, &length);
        std::string bytes;
        for (int k = 0; k < 3; k++)
            bytes += k < length ? Hex2(Ram.MainMemory[static_cast<uint16_t>(address + k)]) + " " : "   ";
        std::string label = LabelFor(address);
        char line[160];
        snprintf(line, sizeof line, "%s$%04X  %s %-16s %s\n", address == mark ? ">" : " ", address,
                 bytes.c_str(), label.empty() ? "" : (label + ":").c_str(), ins.c_str());
        out += line;
        address = static_cast<uint16_t>(address + length);
    }
    return out;
}

std::string MemoryRows(uint16_t address, int rows) {
    std::string out;
    for (int r = 0; r < rows; r++) {
        std::string hex, text;
        for (int i = 0; i < 16; i++) {
            const uint8_t b = Ram.MainMemory[static_cast<uint16_t>(address + i)];
            hex += Hex2(b) + (i == 7 ? "  " : " ");
            text += Printable(b);
        }
        out += "$" + Hex4(address) + "  " + hex + " " + text + "\n";
        address = static_cast<uint16_t>(address + 16);
    }
    return out;
}

std::string RegistersText() {
    const uint8_t p = static_cast<uint8_t>(Cpu.NzFlags | Cpu.OtherFlags | 0x20);
    std::string flags;
    const char names[] = "NV-BDIZC";
    for (int i = 0; i < 8; i++)
        flags += (p & (0x80 >> i)) ? names[i] : static_cast<char>(tolower(names[i]));
    char text[200];
    snprintf(text, sizeof text,
             "PC $%04X  A $%02X  X $%02X  Y $%02X  S $%02X  P $%02X %s\nframe %u  line %d  cycle %d%s\n",
             Cpu.PC, Cpu.A, Cpu.X, Cpu.Y, Cpu.SP, p, flags.c_str(), FramesRun, Timing.Scanline,
             Timing.LineCycle, Timing.CpuHalted ? "  (halted by WSYNC)" : "");
    return text;
}

std::string OsScreenText() {
    const uint16_t screen = static_cast<uint16_t>(Ram.MainMemory[0x58] | Ram.MainMemory[0x59] << 8);
    std::string out;
    for (int row = 0; row < 24; row++) {
        std::string line;
        for (int col = 0; col < 40; col++)
            line += FromInternal(Ram.MainMemory[static_cast<uint16_t>(screen + row * 40 + col)]);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

bool LoadScript(const std::string &path, std::string *error) {
    std::vector<std::string> lines;
    std::string line;
    if (path == "-") {
        while (std::getline(std::cin, line))
            lines.push_back(line);
    } else if (!ReadTextLines(path, lines)) {
        *error = "cannot read the script " + path;
        return false;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        if (!lines[i].empty() && lines[i].back() == '\r') lines[i].pop_back();
        std::string problem = CheckMonitorCommand(lines[i]);
        if (!problem.empty()) {
            *error = "script line " + std::to_string(i + 1) + ": " + problem;
            return false;
        }
    }
    Script = ScriptState{};
    Script.Lines = std::move(lines);
    Script.Loaded = true;
    return true;
}

void InstallMonitorHooks() {
    DebugStopHook = StopHook;
    DebugFrameHook = FrameHook;
}
