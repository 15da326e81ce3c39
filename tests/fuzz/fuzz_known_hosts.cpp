// The known-hosts file in the data folder can be edited or damaged: whatever
// it holds, checking a host key never fails in a way that lets a changed key
// through, never changes the file unless a new host is recorded, and a
// recorded host keeps every host the file held and is known by its key at
// once (another key for it is refused).
//
// Input: a byte choosing the port, a byte choosing the key, then the file.
// A leak inside libssh2 on a hashed line with a hash of the wrong length is
// suppressed for this target: see suppressions/fuzz_known_hosts.lsan.
#include "FuzzTempDir.h"
#include "Transfer/SFTP.h"

#include <libssh2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
LIBSSH2_SESSION* Session()
{
    static LIBSSH2_SESSION* s_pSession = [] {
        libssh2_init(0);
        return libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr);
    }();
    return s_pSession;
}

const std::string& FilePath()
{
    static const std::string s_strPath = FuzzTempDir("fuzz_known_hosts") + "known_hosts";
    return s_strPath;
}

std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The hosts the library reads from the file; -1 when it cannot read it.
int CountHosts(const std::string& strPath)
{
    LIBSSH2_KNOWNHOSTS* pHosts = libssh2_knownhost_init(Session());
    int nCount = libssh2_knownhost_readfile(pHosts, strPath.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH);
    if (nCount >= 0) {
        // Comment and blank lines count as read: count the hosts held.
        nCount = 0;
        libssh2_knownhost* pPrevious = nullptr;
        libssh2_knownhost* pHost = nullptr;
        while (libssh2_knownhost_get(pHosts, &pHost, pPrevious) == 0) {
            ++nCount;
            pPrevious = pHost;
        }
    }
    libssh2_knownhost_free(pHosts);
    return nCount;
}

CSFTP::EHostKeyCheck Check(int nPort, const std::string& strKey)
{
    std::string strTrace;
    return CSFTP::CheckKnownHost(Session(), FilePath(), "127.0.0.1", nPort, strKey, LIBSSH2_HOSTKEY_TYPE_ED25519,
                                 "SHA256:fuzz", strTrace);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int nPort = data[0] % 2 ? 22 : 2200 + data[0];
    const std::string strKey = "key-" + std::to_string(data[1] % 4) + std::string(28, 'k');
    const std::string strFile(reinterpret_cast<const char*>(data) + 2, size - 2);
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << strFile;
    }
    const int nBefore = CountHosts(FilePath());
    const CSFTP::EHostKeyCheck eCheck = Check(nPort, strKey);
    if (eCheck != CSFTP::eHostRecorded) {
        if (ReadAll(FilePath()) != strFile) std::abort();
        // A list that cannot be read never lets a key through.
        if (nBefore < 0 && eCheck != CSFTP::eHostListDamaged) std::abort();
        return 0;
    }
    if (nBefore < 0) std::abort();
    if (CountHosts(FilePath()) != nBefore + 1) std::abort();
    const std::string strAfter = ReadAll(FilePath());
    if (strAfter.empty() || strAfter.back() != '\n') std::abort();
    if (Check(nPort, strKey) != CSFTP::eHostKnown) std::abort();
    if (Check(nPort, strKey + "x") != CSFTP::eHostKeyChanged) std::abort();
    if (ReadAll(FilePath()) != strAfter) std::abort();
    return 0;
}
