#pragma once

// The figures a measuring program prints, and the resource use of its stages.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Figure
{
    const char *name;
    double value;
    std::string unit;
};

struct Report
{
    std::vector<Figure> figures;
    void add(const char *name, double value, const std::string &unit) { figures.push_back({name, value, unit}); }
    void print() const
    {
        for (const Figure &f : figures)
            std::printf("%-28s %14.3f %s\n", f.name, f.value, f.unit.c_str());
    }
};

inline rusage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

inline double peakResidentMiB()
{
    return double(usageNow().ru_maxrss) / 1024.0; // kilobytes on Linux
}

inline double cpuMs(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// CPU time and first-touch page faults of a stage: on a virtual machine the
// faults of freshly touched memory can cost more than the work itself.
struct StageUsage
{
    rusage start = usageNow();
    void report(Report &report, const char *user, const char *system, const char *faults) const
    {
        const rusage end = usageNow();
        report.add(user, cpuMs(end.ru_utime) - cpuMs(start.ru_utime), "ms");
        report.add(system, cpuMs(end.ru_stime) - cpuMs(start.ru_stime), "ms");
        report.add(faults, double(end.ru_minflt - start.ru_minflt), "");
    }
};

// The memory resident now (not the peak), from /proc.
inline double residentMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace bench
