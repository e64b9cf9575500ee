// One timed dlopen in a clean process: loads the libraries the plug-in links first, so the time
// is the plug-in's own (mapping, relocation, start-up code). Prints milliseconds: wall clock,
// then the CPU time of the loading thread (which time slices lost to other processes on a
// shared machine do not inflate).
//
//   pendrec_load_probe PLUGIN

#include <chrono>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    for (const char* lib : {"libsqlite3.so.0", "libQt6Core.so.6", "libQt6Gui.so.6",
                            "libQt6Widgets.so.6", "libQt6PrintSupport.so.6"})
        if (!dlopen(lib, RTLD_NOW | RTLD_GLOBAL))
            std::fprintf(stderr, "preload %s: %s\n", lib, dlerror());
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    const auto t0 = std::chrono::steady_clock::now();
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    const double cpu = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    std::printf("%.6f %.6f\n", ms, cpu);
    return 0;
}
