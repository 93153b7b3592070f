#pragma once

// The prefilter of a rule set, built as the filter builds it, for the benchmarks.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "filter/filter_settings.h"
#include "filter/prefilter_builder.h"

namespace bench {

// Resident memory of the process, in KiB.
inline long residentKiB() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Built {
    std::shared_ptr<const cgp::RulesPrefilter> firstStage, prefilter;
    double firstAt = 0, build = 0;
    long memory = 0;
};

// Builds the prefilter of rules as the filter does, keeping the first stage, if any, to be
// measured too.
inline Built buildPrefilter(const FilterSettings& rules) {
    Built built;
    long before = residentKiB();
    cgp::PrefilterBuilder builder;
    auto began = std::chrono::steady_clock::now();
    builder.start(rules);
    for (int waited = 0; waited < 600000 && !built.prefilter; ++waited) {
        std::shared_ptr<const cgp::RulesPrefilter> now = builder.ready(rules.generation());
        double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (now && !now->final && !built.firstStage) built.firstStage = now, built.firstAt = at;
        if (now && now->final) built.prefilter = now, built.build = at;
        if (!built.prefilter) usleep(1000);
    }
    built.memory = residentKiB() - before;
    return built;
}

}  // namespace bench
