#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace orvo::bench {

/// The console report, remembering each benchmark's real time per iteration (or the mean over its
/// repetitions) by function name, for ratios printed after the run.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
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
    std::map<std::string, double> m_times;
};

} // namespace orvo::bench
