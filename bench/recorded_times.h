#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orvo::bench {

/// The console report, remembering each benchmark's time per iteration (or the mean over its
/// repetitions) by function name, for ratios printed after the run.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    /// Which time a run is remembered by.
    enum class Clock
    {
        Real, ///< wall-clock time
        Cpu,  ///< CPU time of the benchmark's thread, steadier on a loaded machine
    };

    explicit RecordingReporter(Clock clock = Clock::Real) : m_clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_times[run.run_name.function_name] =
                    m_clock == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The recorded time of @p name in the report's unit, or a negative value when it did not run.
    double time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? -1.0 : found->second;
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_times;
};

} // namespace orvo::bench
