// The history log: the cost of one lap line on the calling thread while the
// background flush runs, and the time of one fdatasync of the day's file.
#include "BenchFolder.h"
#include "CoreCode/Foundation/Program/AppContext.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Records/History.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
// A data folder of its own for one run of a benchmark.
class CHistoryBenchContext
{
public:
    CHistoryBenchContext() : m_strFolder(MakeBenchTempFolder()), m_context(m_strFolder)
    {
        CTraceLog::CreateInstance();
    }
    ~CHistoryBenchContext()
    {
        CTraceLog::DestroyInstance();
        std::filesystem::remove_all(m_strFolder);
    }

private:
    std::string m_strFolder;
    CDefaultAppContext m_context;
    CScopedService<CAppContextSeam> m_appContextInstalled{&m_context};
};

void BM_HistoryWriteLap(benchmark::State& state)
{
    CHistoryBenchContext context;
    auto pLog = std::make_unique<CHistory>();
    pLog->SetLapLineSink(nullptr);
    int n = 0;
    for (auto _ : state) {
        ++n;
        pLog->WriteLap("Driver name", "Club", 1, 1, 3, static_cast<float>(n), static_cast<float>(n), 4.567f, 1, 1, 7,
                       n * 4.567);
    }
    pLog.reset();
}
BENCHMARK(BM_HistoryWriteLap);

// One line appended, then the file put on the disk, as the flush does.
void BM_HistoryFdatasync(benchmark::State& state)
{
    CHistoryBenchContext context;
    std::string strPath;
    {
        CHistory log;
        strPath = log.GetPath();
    }
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const std::string strLine = "20260514\t210411.123\t1\tline\t\t\t\t\t\t\t\t\t\t\t0.000\r\n";
    for (auto _ : state) {
        if (::write(fd, strLine.data(), strLine.size()) < 0) state.SkipWithError("write failed");
        ::fdatasync(fd);
    }
    ::close(fd);
}
BENCHMARK(BM_HistoryFdatasync)->Unit(benchmark::kMicrosecond);
}  // namespace
