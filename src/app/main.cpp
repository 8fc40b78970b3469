#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("vantrel 0.1.0\n");
        return 0;
    }
    fprintf(stderr, "vantrel: the emulator is not assembled yet\n");
    return 1;
}
