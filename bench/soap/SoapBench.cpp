// What the service registrations add to loading the plug-in: the plug-in as built against the
// same plug-in without the bindings, each loaded by pendrec_load_probe in a fresh process,
// alternating, over many runs; medians. Also times the four registrations alone, in process.
//
//   pendrec_soap_bench [RUNS]        (default 41; RUNS in the environment works too)

#include "services/BindingContract.h"
#include "services/BindingLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Load {
    double wall = -1;
    double cpu = -1;
};

// Milliseconds one dlopen of path takes in a fresh process; negative on failure.
Load childLoad(const char* path) {
    const std::string cmd = std::string("'") + LOAD_PROBE + "' '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return {};
    Load load;
    if (std::fscanf(p, "%lf %lf", &load.wall, &load.cpu) != 2)
        load = {};
    return pclose(p) == 0 ? load : Load{};
}

} // namespace

int main(int argc, char** argv) {
    int runs = 41;
    if (argc > 1)
        runs = std::atoi(argv[1]);
    else if (const char* env = std::getenv("RUNS"))
        runs = std::atoi(env);
    runs = std::max(runs, 3);

    std::vector<double> withWall, withoutWall, withCpu, withoutCpu;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first, so drift over the run falls on both.
        const bool swap = i % 2;
        const Load a = childLoad(swap ? PLUGIN_WITHOUT_BINDINGS : PLUGIN);
        const Load b = childLoad(swap ? PLUGIN : PLUGIN_WITHOUT_BINDINGS);
        if (a.wall < 0 || b.wall < 0) {
            std::fprintf(stderr, "dlopen failed in a child\n");
            return 1;
        }
        const Load& with = swap ? b : a;
        const Load& without = swap ? a : b;
        withWall.push_back(with.wall);
        withCpu.push_back(with.cpu);
        withoutWall.push_back(without.wall);
        withoutCpu.push_back(without.cpu);
    }

    std::vector<double> registration;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        for (const pendrec::services::BindingContract* c : pendrec::services::bindingContracts())
            pendrec::services::BindingLoader::registerBinding(*c);
        registration.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    std::printf("dlopen of the plug-in, median of %d loads, each in a fresh process "
                "(wall clock / CPU time of the loading thread):\n",
                runs);
    std::printf("  with the service bindings      %8.3f / %8.3f ms\n", median(withWall),
                median(withCpu));
    std::printf("  without the service bindings   %8.3f / %8.3f ms\n", median(withoutWall),
                median(withoutCpu));
    std::printf("  added by the bindings          %8.3f / %8.3f ms   (target: under 5 ms)\n",
                median(withWall) - median(withoutWall), median(withCpu) - median(withoutCpu));
    std::printf("the four registrations alone, in process, median of %d: %.3f ms\n", runs,
                median(registration));
    return 0;
}
