// The known-hosts file of the SFTP transport, without a server: what the
// check of a host key finds, and a recording cut short by a kill.
#include "TestSupport.h"
#include "Transfer/SFTP.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <libssh2.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace KnownHostsTests {

namespace {
// A session of the SSH library, never connected.
struct CSession
{
    // The null arguments leave memory handling to the library's defaults. The session is only
    // handed to the known-hosts calls and never connects.
    CSession() : p(libssh2_session_init_ex(nullptr, nullptr, nullptr, nullptr)) {}
    ~CSession() { libssh2_session_free(p); }
    LIBSSH2_SESSION* p;
};

// Not a real key, only distinct bytes per n, which is enough to tell one host's key from
// another's.
std::string Key(int n)
{
    return "ed25519-key-" + std::to_string(n) + std::string(20, 'k');
}

// Port 22, so the host is written without brackets; the trace is thrown away, and tests that check
// it call CheckKnownHost directly.
CSFTP::EHostKeyCheck Check(CSession& session, const std::string& strFile, const std::string& strHost,
                           const std::string& strKey)
{
    std::string strTrace;
    return CSFTP::CheckKnownHost(session.p, strFile, strHost, 22, strKey, LIBSSH2_HOSTKEY_TYPE_ED25519, "SHA256:x",
                                 strTrace);
}

// Records host0, host1 ... for ever; fnUnderWay after the first.
[[noreturn]] void RecordForever(const std::string& strFile, const std::function<void()>& fnUnderWay)
{
    CSession session;
    for (int n = 0;; ++n) {
        // Each n is a new host, so anything other than "recorded" is a failure. _exit ends the
        // child at once, without running destructors or the test framework's shutdown.
        if (Check(session, strFile, "host" + std::to_string(n), Key(n)) != CSFTP::eHostRecorded) ::_exit(3);
        // Called only once host0 is on file, so a kill that comes after it leaves a list that must
        // still know host0.
        if (n == 0) fnUnderWay();
    }
}
}  // namespace

TEST(KnownHosts, AKilledRecordingLeavesTheOldListOrTheNewOne)
{
    CTempDir dir;
    const std::string strFile = dir.File("known_hosts");
    // A fixed seed, so the twelve kill delays are the same on every run.
    std::mt19937 random(76);
    for (int nAttempt = 0; nAttempt < 12; ++nAttempt) {
        SCOPED_TRACE(nAttempt);
        // Each attempt starts without a file, so host0 is always the first line recorded.
        std::remove(strFile.c_str());
        ASSERT_NO_FATAL_FAILURE(
            KillWhileWorking([&](const std::function<void()>& fnUnderWay) { RecordForever(strFile, fnUnderWay); },
                             static_cast<unsigned>(20000 + random() % 150000)));

        // Every line whole, and the first host still known by its key.
        const std::string strBytes = ReadBytes(strFile);
        ASSERT_FALSE(strBytes.empty());
        // A final newline shows the kill did not leave a cut-off line at the end.
        EXPECT_EQ(strBytes.back(), '\n');
        CSession session;
        EXPECT_EQ(Check(session, strFile, "host0", Key(0)), CSFTP::eHostKnown);
        // host0 is still held with its own key, not merely present: a different key is reported as
        // changed.
        EXPECT_EQ(Check(session, strFile, "host0", Key(1)), CSFTP::eHostKeyChanged);
    }
}

TEST(KnownHosts, WhatTheCheckFindsAndWhatItLeavesInTheFile)
{
    CTempDir dir;
    const std::string strFile = dir.File("known_hosts");
    CSession session;
    std::string strTrace;
    // A new host is recorded, owner-only; off port 22 it is named with its port.
    EXPECT_EQ(CSFTP::CheckKnownHost(session.p, strFile, "10.0.0.1", 2222, Key(1), LIBSSH2_HOSTKEY_TYPE_ED25519,
                                    "SHA256:abc", strTrace),
              CSFTP::eHostRecorded);
    // Off port 22 the host is written as "[host]:port", both in the trace and in the file.
    EXPECT_EQ(strTrace, "HostKey recorded for [10.0.0.1]:2222 SHA256:abc");
    const std::string strRecorded = ReadBytes(strFile);
    EXPECT_EQ(strRecorded.rfind("[10.0.0.1]:2222 ssh-ed25519 ", 0), 0u) << strRecorded;
    struct stat st{};
    ASSERT_EQ(::stat(strFile.c_str(), &st), 0);
    // The file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    struct Case
    {
        const char* pszWhat;
        int nPort;
        std::string strKey;
        int nKeyType;
        CSFTP::EHostKeyCheck eExpected;
    };
    const Case cases[] = {
        {"the same key", 2222, Key(1), LIBSSH2_HOSTKEY_TYPE_ED25519, CSFTP::eHostKnown},
        {"another key", 2222, Key(2), LIBSSH2_HOSTKEY_TYPE_ED25519, CSFTP::eHostKeyChanged},
        {"no key", 2222, std::string(), LIBSSH2_HOSTKEY_TYPE_ED25519, CSFTP::eHostKeyUnchecked},
        {"a key of no known type", 22, Key(3), 99, CSFTP::eHostKeyUnchecked},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSFTP::CheckKnownHost(session.p, strFile, "10.0.0.1", c.nPort, c.strKey, c.nKeyType, "SHA256:abc",
                                        strTrace),
                  c.eExpected)
            << c.pszWhat;
        // None of these checks rewrites the file, not even the unchecked cases.
        EXPECT_EQ(ReadBytes(strFile), strRecorded) << c.pszWhat;
    }
    // A list that cannot be read is neither trusted nor replaced.
    WriteBytes(strFile, "a host without a key\n");
    // A line the check cannot read makes the whole list damaged, and the file is left exactly as
    // it was.
    EXPECT_EQ(Check(session, strFile, "10.0.0.1", Key(1)), CSFTP::eHostListDamaged);
    EXPECT_EQ(ReadBytes(strFile), "a host without a key\n");
}

TEST(KnownHosts, ADamagedListIsNamedWithWhatIsWrong)
{
    CTempDir dir;
    const std::string strFile = dir.File("known_hosts");
    CSession session;
    ASSERT_EQ(Check(session, strFile, "10.0.0.1", Key(1)), CSFTP::eHostRecorded);
    const std::string strGood = ReadBytes(strFile);
    const struct
    {
        const char* pszWhat;
        std::string strBytes;
        const char* pszFault;
    } cases[] = {
        {"a line without its key", strGood + "# a comment\n\n10.0.0.2 ssh-ed25519\n" + strGood,
         "line 4 is no host line (host names, key type, key)"},
        {"a word alone", "garbage\n" + strGood, "line 1 is no host line (host names, key type, key)"},
    };
    for (const auto& c : cases) {
        WriteBytes(strFile, c.strBytes);
        std::string strTrace;
        EXPECT_EQ(CSFTP::CheckKnownHost(session.p, strFile, "10.0.0.1", 22, Key(1), LIBSSH2_HOSTKEY_TYPE_ED25519,
                                        "SHA256:x", strTrace),
                  CSFTP::eHostListDamaged)
            << c.pszWhat;
        EXPECT_EQ(strTrace, "HostKey list unreadable: " + strFile + ": " + c.pszFault) << c.pszWhat;
        EXPECT_EQ(ReadBytes(strFile), c.strBytes) << c.pszWhat;
    }
    // A folder in the file's place: the system's reason.
    std::remove(strFile.c_str());
    ASSERT_EQ(::mkdir(strFile.c_str(), 0700), 0);
    // For a folder, the fault text is the system's own error text, not a description of a bad
    // line.
    EXPECT_EQ(CSFTP::KnownHostsFault(session.p, strFile), "Is a directory");
}

TEST(KnownHosts, AFolderInTheListsPlaceIsToldAsWhatItIs)
{
    CTempDir dir;
    const std::string strFile = dir.File("known_hosts");
    ASSERT_EQ(::mkdir(strFile.c_str(), 0700), 0);
    CSession session;
    std::string strTrace;
    // A folder is told apart from a damaged list and gets a result of its own.
    EXPECT_EQ(CSFTP::CheckKnownHost(session.p, strFile, "10.0.0.1", 22, Key(1), LIBSSH2_HOSTKEY_TYPE_ED25519,
                                    "SHA256:x", strTrace),
              CSFTP::eHostListNotFile);
    EXPECT_EQ(strTrace, "HostKey list is not a file: " + strFile);
    EXPECT_EQ(CSFTP::KnownHostsNotFileText(strFile),
              "The list of known SFTP servers " + strFile +
                  " is not a file but a folder, so no server's key can be checked and the connection was refused. "
                  "Move that folder out of the way and connect again (the list is then made anew).");
    // Nothing was written into the folder.
    EXPECT_TRUE(std::filesystem::is_empty(strFile));
}

TEST(KnownHosts, RecordingAHostKeepsEveryLineTheFileHad)
{
    struct Case
    {
        const char* pszWhat;
        std::string strFile;
    };
    const Case cases[] = {
        {"a comment and a host",
         "# the club's servers\nweb.example.net ssh-ed25519 "
         "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n"},
        // Found by the fuzzer: the library read this list, but wrote it back
        // as lines it could not read again.
        {"a list of hosts with a key type the library does not know, no line end",
         "\xff\xff\xff.\x03\x02" "127.0.0.1,11,10.0.0.1 ecdsa-sha2-A2VjZHNh2,16.0.0.1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTempDir dir;
        const std::string strFile = dir.File("known_hosts");
        WriteBytes(strFile, c.strFile);
        CSession session;
        ASSERT_EQ(Check(session, strFile, "10.9.9.9", Key(9)), CSFTP::eHostRecorded);
        const std::string strAfter = ReadBytes(strFile);
        // Recording adds a line end to a file that lacked one before the new line goes in; every
        // byte the file had is kept ahead of it.
        const std::string strKept = c.strFile.back() == '\n' ? c.strFile : c.strFile + "\n";
        ASSERT_EQ(strAfter.substr(0, strKept.size()), strKept);
        EXPECT_EQ(strAfter.substr(strKept.size()).rfind("10.9.9.9 ssh-ed25519 ", 0), 0u) << strAfter;
        // The list written back must be one the check can read again, both for the same key and
        // for a changed one.
        EXPECT_EQ(Check(session, strFile, "10.9.9.9", Key(9)), CSFTP::eHostKnown);
        EXPECT_EQ(Check(session, strFile, "10.9.9.9", Key(8)), CSFTP::eHostKeyChanged);
    }
}

}  // namespace KnownHostsTests
