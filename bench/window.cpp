// The whole program in its window at 100% speed: how much of one core it uses, painting included.
// Runs the built program from its runtime folder for N frames (default 600) and reads the child's CPU
// time. Uses the X display when DISPLAY is set, else Qt's offscreen platform (which still paints).
// Further arguments go to the program (for example --type TEXT, so that the picture changes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 600;
    if (frames < 1) return 1;
    std::string binary = VANTREL_BINARY;
    std::string folder = binary.substr(0, binary.rfind('/'));
    std::string frameText = std::to_string(frames);
    timeval start{}, end{};
    gettimeofday(&start, nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::vector<char *> args = {binary.data(), const_cast<char *>("--frames"), frameText.data(),
                                    const_cast<char *>("--no-dialogs")};
        for (int i = 2; i < argc; i++)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(binary.c_str(), args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        fprintf(stderr, "window bench: the program did not run to its end\n");
        return 1;
    }
    gettimeofday(&end, nullptr);
    double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                 usage.ru_stime.tv_usec / 1e6;
    double wall = (end.tv_sec - start.tv_sec) + (end.tv_usec - start.tv_usec) / 1e6;
    double emulated = frames * 29868.0 / 1789773.0;
    printf("%d NTSC frames in the window in %.2f s of wall time, %.2f CPU seconds (start-up included)\n",
           frames, wall, cpu);
    printf("%.4f CPU seconds per emulated second (%.1f%% of one core)\n", cpu / emulated,
           100.0 * cpu / emulated);
    return 0;
}
