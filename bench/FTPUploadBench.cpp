// A 200 KB page uploaded again and again over one kept FTP session to
// pyftpdlib on 127.0.0.1, as the live-timing page is. For comparison, the
// same run measures a plain curl upload of the same bytes over a fresh
// connection each time; the counter "fresh_over_kept" is that time over
// the kept session's.
#include "../tests/support/Peers/FtpServers.h"
#include "CoreCode/Singletons/Watch.h"
#include "Transfer/FTP.h"
#include "bench/BenchTemp.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {
struct structUploadBed
{
    std::string strFolder;
    std::string strPage;
    std::string strBytes;
    CPyFtpServer server;
    bool bReady = false;

    structUploadBed()
    {
        std::string strTemplateTemplate = BenchTempTemplate("bxbench-XXXXXX");
        char* szTemplate = strTemplateTemplate.data();
        // If no temporary folder can be made, the constructor returns at once with bReady false
        // and strFolder empty, so the destructor removes nothing.
        if (!::mkdtemp(szTemplate)) return;
        strFolder = std::string(szTemplate) + "/";
        std::filesystem::create_directories(strFolder + "root");
        strPage = strFolder + "ZeruRudado.htm";
        // Rows are appended until the text reaches at least 200 × 1024 bytes, then resize cuts it
        // to exactly 204800 bytes, most likely mid-row.
        for (int i = 0; strBytes.size() < 200 * 1024; ++i)
            strBytes += "<tr><td>" + std::to_string(i) + "</td><td>Driver name</td><td>12.345</td></tr>\r\n";
        strBytes.resize(200 * 1024);
        // The same bytes go into the page file, which the kept session sends, and stay in strBytes
        // for the curl upload, so both ways send identical content.
        std::ofstream(strPage, std::ios::binary) << strBytes;
        // An empty reason from WhyUnavailable means the server can run; the && skips Start when it
        // cannot.
        bReady = CPyFtpServer::WhyUnavailable().empty() &&
                 server.Start(strFolder + "root", "bench", "bench-pw", strFolder + "pyftpd.log", false);
    }
    ~structUploadBed()
    {
        server.Stop();
        std::error_code ec;
        if (!strFolder.empty()) std::filesystem::remove_all(strFolder, ec);
    }
};

// A function-local static is built on the first call and shared by every run of the benchmark, so
// the server starts only once per program.
structUploadBed& Bed()
{
    static structUploadBed s_bed;
    return s_bed;
}

// curl's read callback copies at most nSize × nCount bytes from the pair's pointer, then moves the
// pointer on; returning 0 ends the upload. If curl asks for 1 × 65536 bytes each time, 204800
// bytes take three full calls, one of 8192 and then 0.
size_t ReadFromString(char* pBuffer, size_t nSize, size_t nCount, void* pUser)
{
    auto* pRest = static_cast<std::pair<const char*, size_t>*>(pUser);
    const size_t nTake = std::min(nSize * nCount, pRest->second);
    std::memcpy(pBuffer, pRest->first, nTake);
    pRest->first += nTake;
    pRest->second -= nTake;
    return nTake;
}

// One upload with a new handle, so a new connection and logon each time.
bool FreshCurlUpload(const structUploadBed& bed)
{
    CURL* h = curl_easy_init();
    const std::string strUrl = "ftp://127.0.0.1:" + std::to_string(bed.server.Port()) + "/fresh.htm";
    // rest must outlive curl_easy_perform, the only call during which the callback reads it.
    std::pair<const char*, size_t> rest{bed.strBytes.data(), bed.strBytes.size()};
    curl_easy_setopt(h, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(h, CURLOPT_USERNAME, "bench");
    curl_easy_setopt(h, CURLOPT_PASSWORD, "bench-pw");
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadFromString);
    curl_easy_setopt(h, CURLOPT_READDATA, &rest);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bed.strBytes.size()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    const bool bOk = curl_easy_perform(h) == CURLE_OK;
    curl_easy_cleanup(h);
    return bOk;
}

// A failed run gives -1, so it can never make a median look positive by mistake.
double SecondsToRun(const std::function<bool()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> vecValues)
{
    std::sort(vecValues.begin(), vecValues.end());
    // With an even count this takes the upper middle value: index 20 of 40. An empty list gives
    // -1.
    return vecValues.empty() ? -1 : vecValues[vecValues.size() / 2];
}
}  // namespace

static void BM_FTPUploadKeptSession(benchmark::State& state)
{
    structUploadBed& bed = Bed();
    if (!bed.bReady) {
        state.SkipWithError("pyftpdlib is not available");
        return;
    }
    auto ftp = std::make_unique<CFTP>(bed.server.Port());
    // The logon happens once, outside the timed loop, so each iteration times only the transfer
    // over the open session.
    if (!ftp->Logon("127.0.0.1", "bench", "bench-pw", "")) {
        state.SkipWithError("logon failed");
        return;
    }
    for (auto _ : state) {
        if (!ftp->SendFile(bed.strPage, "ZeruRudado.htm")) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bed.strBytes.size()));
    // The same run, both ways, measured alike and in turn; medians, since
    // the machine is shared.
    std::vector<double> vecKept, vecFresh;
    // Kept and fresh uploads alternate so both see the same machine load; these 40 pairs come
    // after the timed loop and are reported only as counters.
    for (int i = 0; i < 40; ++i) {
        vecKept.push_back(SecondsToRun([&] { return ftp->SendFile(bed.strPage, "ZeruRudado.htm"); }));
        vecFresh.push_back(SecondsToRun([&] { return FreshCurlUpload(bed); }));
    }
    const double dKept = Median(vecKept);
    const double dFresh = Median(vecFresh);
    state.counters["kept_ms"] = dKept * 1000;
    state.counters["fresh_ms"] = dFresh * 1000;
    // The ratio is set only when both medians are positive, so any failed run in a median leaves
    // it out.
    if (dKept > 0 && dFresh > 0) state.counters["fresh_over_kept"] = dFresh / dKept;
    ftp.reset();
    CWatch::DestroyInstance();
}
// Wall-clock time is used because most of each upload is spent waiting on the server process,
// which CPU time would not count.
BENCHMARK(BM_FTPUploadKeptSession)->Unit(benchmark::kMillisecond)->UseRealTime();
