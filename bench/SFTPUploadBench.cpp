// A 10 MB file uploaded with SendFile over one SFTP session to a private
// sshd on 127.0.0.1, logged on with the client key.
#include "../tests/support/Peers/SshServer.h"
#include "BenchFolder.h"
#include "CoreCode/Singletons/Watch.h"
#include "Transfer/SFTP.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

static void BM_SFTPSendFile10MB(benchmark::State& state)
{
    // A non-empty reason from WhyUnavailable skips the benchmark, with that text as the message.
    if (!CSshServer::WhyUnavailable().empty()) {
        state.SkipWithError(CSshServer::WhyUnavailable().c_str());
        return;
    }
    CBenchFolder folder;
    // The test account reaches its home and keys through the folder.
    ::chmod(folder.Path().c_str(), 0755);
    // The sshd working files go in their own subfolder, beside the file that is uploaded.
    const std::string strWork = folder.Path() + "sshd/";
    std::filesystem::create_directories(strWork);
    auto server = std::make_unique<CSshServer>();
    if (!server->Start(strWork)) {
        state.SkipWithError("sshd did not start");
        return;
    }
    const std::string strFile = folder.Path() + "big.bin";
    {
        // The 10,485,760 bytes hold i * 13 cut to a char, so the content is not all zeros; for
        // example, byte 20 is 260 mod 256 = 4.
        std::string strBytes(10 * 1024 * 1024, '\0');
        for (size_t i = 0; i < strBytes.size(); ++i) strBytes[i] = static_cast<char>(i * 13);
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before logon.
        std::ofstream(strFile, std::ios::binary) << strBytes;
    }
    auto sftp = std::make_unique<CSFTP>(server->Port());
    if (!sftp->Logon("127.0.0.1", server->User(), server->Passphrase(), server->ClientKey())) {
        state.SkipWithError("logon failed");
        return;
    }
    // Every iteration uploads the same local file to the same remote name; a failure skips the
    // benchmark and leaves the loop.
    for (auto _ : state) {
        if (!sftp->SendFile(strFile, "big.bin")) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    // Three iterations report 31,457,280 bytes, which the library shows as throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10 * 1024 * 1024);
    sftp.reset();
    server.reset();
    CWatch::DestroyInstance();
}
// Real time is used because the upload waits on the network and on the sshd process, not on this
// thread's CPU.
BENCHMARK(BM_SFTPSendFile10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
