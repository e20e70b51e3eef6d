#pragma once
// Runs the registered benchmarks, then prints one line per figure, last:
//   figure <name> <value> <unit> target <op> <number> <PASS|FAIL>
// A figure is the ratio of two benchmarks' real time per iteration, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

struct Figure {
    std::string name;
    std::string numerator;   // benchmark name, as registered
    std::string denominator; // benchmark name, as registered
    double target;           // the ratio must stay at or below this
};

class TimeCollector : public benchmark::ConsoleReporter {
public:
    TimeCollector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // with repetitions, the median stands for the benchmark: one slow repetition moves it least
        for (auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                perIteration[r.run_name.str()] = r.GetAdjustedRealTime();
                medians.insert(r.run_name.str());
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians.count(r.benchmark_name())) {
                perIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
    std::set<std::string> medians;
};

inline int RunWithFigures(int argc, char** argv, const std::vector<Figure>& figures) {
    benchmark::Initialize(&argc, argv);
    TimeCollector collector; // plain text: bench/run picks the figure lines out by their start
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    int failed = 0;
    for (auto& f : figures) {
        auto n = collector.perIteration.find(f.numerator);
        auto d = collector.perIteration.find(f.denominator);
        if (n == collector.perIteration.end() || d == collector.perIteration.end() || d->second <= 0) {
            std::printf("figure %s nan ratio target <= %g FAIL\n", f.name.c_str(), f.target);
            ++failed;
            continue;
        }
        double ratio = n->second / d->second;
        std::printf("%s = %s %.0f ns / %s %.0f ns\n", f.name.c_str(), f.numerator.c_str(), n->second,
                    f.denominator.c_str(), d->second);
        bool pass = ratio <= f.target;
        failed += !pass;
        std::printf("figure %s %.3f ratio target <= %g %s\n", f.name.c_str(), ratio, f.target, pass ? "PASS" : "FAIL");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace bench
