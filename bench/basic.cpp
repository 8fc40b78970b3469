// Our BASIC on the classic benchmarks: a prime sieve, nested loops with arithmetic, string building
// and PLOT/DRAWTO. Each program is typed into the headless program on an 800XL, times itself with the
// frame counter and leaves the count at $600 (and a check value at $602) for the memory dump. Prints the
// frames each took; the optional argument is the frame budget of one run (30000).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The end every program shares: the frames since T, and its check value K.
const char *Tail = "900 T=PEEK(19)*256+PEEK(20)-T\n"
                   "910 POKE 1536,T-256*INT(T/256)\n"
                   "920 POKE 1537,INT(T/256):POKE 1538,K\n"
                   "RUN\n";

struct Benchmark {
    const char *name;
    const char *program;
    int check; // K when the program computed the right thing
};

const Benchmark Benchmarks[] = {
    {"prime sieve to 1000", // 168 primes
     "10 DIM F(1000):FOR I=0 TO 1000:F(I)=0\n15 NEXT I:T=PEEK(19)*256+PEEK(20):C=0\n"
     "30 FOR I=2 TO 1000:IF F(I) THEN 50\n40 C=C+1:IF I>500 THEN 50\n42 FOR J=I+I TO 1000 STEP I:F(J)=1\n"
     "45 NEXT J\n50 NEXT I:K=C-160:GOTO 900\n",
     8},
    {"nested FOR loops, 10000 steps of arithmetic",
     "10 T=PEEK(19)*256+PEEK(20):A=0\n20 FOR I=1 TO 100:FOR J=1 TO 100\n30 A=A+I*J/2:NEXT J:NEXT I\n"
     "40 K=A=12751250:GOTO 900\n",
     1},
    {"string building, 20 times 1000 characters",
     "10 DIM A$(1000),B$(5):B$=\"ABCDE\"\n20 T=PEEK(19)*256+PEEK(20)\n25 FOR R=1 TO 20:A$=\"\"\n"
     "30 FOR I=1 TO 200:A$(LEN(A$)+1)=B$\n40 NEXT I:NEXT R\n50 K=LEN(A$)=1000:GOTO 900\n",
     1},
    {"PLOT and DRAWTO, 80 lines in GRAPHICS 8",
     "10 GR.8:COLOR 1\n15 T=PEEK(19)*256+PEEK(20)\n20 FOR I=0 TO 159 STEP 2:PLOT 0,0\n30 DRAWTO 319,I:NEXT "
     "I\n"
     "40 LOCATE 319,158,K:GOTO 900\n",
     1},
};

// The program's memory after typing `text` and running `frames` frames; empty when it failed.
std::vector<uint8_t> RunTyped(const std::string &text, int frames) {
    std::string binary = VANTREL_BINARY;
    char folder[] = "/tmp/vantrel-basic-bench-XXXXXX";
    if (!mkdtemp(folder)) return {};
    std::string frameText = std::to_string(frames), dump = folder;
    pid_t child = fork();
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::vector<const char *> args = {
            binary.c_str(),    "--headless", "--device",   "800XL",       "--frames",
            frameText.c_str(), "--type",     text.c_str(), "--type-from", "60",
            "--dump-memory",   dump.c_str(), nullptr};
        if (!freopen("/dev/null", "w", stderr)) _exit(127);
        execv(binary.c_str(), const_cast<char **>(args.data()));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return {};
    std::string path = dump + "/Vantrel Memory Dump Full 0000_ffff.bin";
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    std::remove((dump + "/Vantrel Memory Dump Partial 0000_bfff.bin").c_str());
    rmdir(folder);
    return memory;
}

} // namespace

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 30000;
    if (frames < 1) return 1;
    int failed = 0;
    for (const Benchmark &b : Benchmarks) {
        std::vector<uint8_t> memory = RunTyped(std::string(b.program) + Tail, frames);
        if (memory.size() != 65536 || memory[0x602] != b.check) {
            printf(
                "%-45s did not finish with the right result in %d frames (%zu bytes of memory, check %d)\n",
                b.name, frames, memory.size(), memory.size() == 65536 ? memory[0x602] : -1);
            failed = 1;
            continue;
        }
        int taken = memory[0x600] | memory[0x601] << 8;
        printf("%-45s %6d frames (%.2f s NTSC)\n", b.name, taken, taken / 59.92);
    }
    return failed;
}
