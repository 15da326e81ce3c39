// The process-wide service: what is installed serves, else the default form;
// the compare-and-swap forms install only where nothing is and remove only
// their own object; a scoped installer puts back what it found; a hook serves
// as a service whose interface is one function; and every service and hook
// of the program is listed in the registry under its name.
#include "Platform/Processes/ProcessService.h"
#include "Platform/Processes/ProcessServiceRegistry.h"

#include "ProgramServiceNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace ProcessServiceTests {

class IProbe
{
public:
    virtual ~IProbe() = default;
    virtual int Value() { return 0; }
};

class CValueProbe : public IProbe
{
public:
    explicit CValueProbe(int nValue = 7) : m_nValue(nValue) {}
    int Value() override { return m_nValue; }

private:
    int m_nValue;
};

class CProbeSeam : public CProcessService<CProbeSeam, IProbe>
{
public:
    static constexpr const char* kName = "ProcessServiceTest probe";
};

TEST(ProcessService, TheInstalledObjectServesElseTheDefaultForm)
{
    CValueProbe one(1), two(2);
    IProbe& defaultForm = CProbeSeam::Get();
    EXPECT_EQ(defaultForm.Value(), 0);
    EXPECT_EQ(CProbeSeam::Peek(), nullptr);
    EXPECT_FALSE(CProbeSeam::IsInstalled());

    EXPECT_EQ(CProbeSeam::Install(&one), nullptr);
    EXPECT_EQ(&CProbeSeam::Get(), &one);
    EXPECT_TRUE(CProbeSeam::IsInstalled());
    EXPECT_EQ(CProbeSeam::Install(&two), &one);  // replaces, and says what it replaced
    EXPECT_EQ(CProbeSeam::Get().Value(), 2);

    CProbeSeam::RemoveInstalled();
    EXPECT_EQ(CProbeSeam::Peek(), nullptr);
    EXPECT_EQ(&CProbeSeam::Get(), &defaultForm);  // one default form, made once
}

TEST(ProcessService, InstallIfNoneKeepsWhatIsThereAndRemoveTakesOutOnlyItsOwnObject)
{
    CValueProbe mine(1), theirs(2);
    EXPECT_TRUE(CProbeSeam::InstallIfNone(&mine));
    EXPECT_FALSE(CProbeSeam::InstallIfNone(&theirs));
    EXPECT_EQ(CProbeSeam::Peek(), &mine);

    EXPECT_FALSE(CProbeSeam::Remove(&theirs));
    EXPECT_FALSE(CProbeSeam::Remove(nullptr));
    EXPECT_EQ(CProbeSeam::Peek(), &mine);
    EXPECT_TRUE(CProbeSeam::Remove(&mine));
    EXPECT_EQ(CProbeSeam::Peek(), nullptr);
    EXPECT_FALSE(CProbeSeam::Remove(&mine));
}

TEST(ProcessService, ScopedInstallersPutBackWhatTheyFound)
{
    CValueProbe outer(1), inner(2);
    {
        CScopedService<CProbeSeam> outerInstalled(&outer);
        EXPECT_EQ(CProbeSeam::Peek(), &outer);
        {
            CScopedService<CProbeSeam> innerInstalled(&inner);
            EXPECT_EQ(CProbeSeam::Peek(), &inner);
        }
        EXPECT_EQ(CProbeSeam::Peek(), &outer);
        // An object installed over it and taken out again: the scope's end
        // still leaves the service as the scope found it.
        CProbeSeam::Install(&inner);
        CProbeSeam::RemoveInstalled();
    }
    EXPECT_EQ(CProbeSeam::Peek(), nullptr);
}

TEST(ProcessService, OnlyOneOfManyThreadsInstallsWhereNoneIs)
{
    std::vector<CValueProbe> probes(8);
    std::vector<int> arrInstalled(probes.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < probes.size(); ++i)
        threads.emplace_back([&, i] { arrInstalled[i] = CProbeSeam::InstallIfNone(&probes[i]) ? 1 : 0; });
    for (std::thread& thread : threads) thread.join();
    int nInstalled = 0;
    for (size_t i = 0; i < probes.size(); ++i)
        if (arrInstalled[i]) {
            ++nInstalled;
            EXPECT_EQ(CProbeSeam::Peek(), &probes[i]);
        }
    EXPECT_EQ(nInstalled, 1);
    CProbeSeam::RemoveInstalled();
}

// Two hooks: one whose default form is empty, one with a real default.
class CProbeHook : public CProcessHook<CProbeHook, int(int)>
{
public:
    static constexpr const char* kName = "ProcessServiceTest hook";
};
class CDefaultedProbeHook : public CProcessHook<CDefaultedProbeHook, int(int)>
{
public:
    static constexpr const char* kName = "ProcessServiceTest defaulted hook";
    static Function& DefaultForm()
    {
        static Function s_fn = [](int n) { return -n; };
        return s_fn;
    }
};

TEST(ProcessHook, ScopedHooksServeOverTheDefaultFormAndAreListedAsServices)
{
    EXPECT_FALSE(CProbeHook::Get());
    EXPECT_EQ(CDefaultedProbeHook::Get()(3), -3);
    const CProcessServiceEntry* pEntry = CProcessServiceRegistry::Find(CProbeHook::kName);
    ASSERT_NE(pEntry, nullptr);
    {
        CScopedHook<CProbeHook> outer([](int n) { return n + 1; });
        CScopedHook<CDefaultedProbeHook> defaulted([](int n) { return n * 10; });
        EXPECT_EQ(CProbeHook::Get()(1), 2);
        EXPECT_EQ(CDefaultedProbeHook::Get()(3), 30);
        EXPECT_TRUE(pEntry->IsInstalled());
        {
            CScopedHook<CProbeHook> inner([](int n) { return n + 2; });
            EXPECT_EQ(CProbeHook::Get()(1), 3);
        }
        EXPECT_EQ(CProbeHook::Get()(1), 2);
    }
    EXPECT_FALSE(pEntry->IsInstalled());
    EXPECT_FALSE(CProbeHook::Get());
    EXPECT_EQ(CDefaultedProbeHook::Get()(3), -3);
}

TEST(ProcessServiceRegistry, ListsEachServiceByNameWithWhatIsInstalledAndRemovesIt)
{
    const CProcessServiceEntry* pEntry = CProcessServiceRegistry::Find(CProbeSeam::kName);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_STREQ(pEntry->Name(), "ProcessServiceTest probe");
    EXPECT_FALSE(pEntry->IsInstalled());

    CValueProbe probe;
    CProbeSeam::Install(&probe);
    EXPECT_EQ(pEntry->Installed(), static_cast<const void*>(static_cast<IProbe*>(&probe)));
    pEntry->RemoveInstalled();
    EXPECT_EQ(CProbeSeam::Peek(), nullptr);
    EXPECT_EQ(CProcessServiceRegistry::Find("no such service"), nullptr);
}

// The program lists each of its services and hooks exactly once. Their names
// come from the sources: the build collects every kName line of the core's
// folders into ProgramServiceNames.h (cmake/ListServiceNames.cmake), so a new
// service is checked here without a list to update, and one the program never
// lists, or two under one name, fail. Besides them the registry holds only the
// tests' own, sorted by name.
TEST(ProcessServiceRegistry, ListsEveryServiceOfTheProgramOnce)
{
    std::vector<std::string> vecNames;
    for (const CProcessServiceEntry* pEntry : CProcessServiceRegistry::Entries()) vecNames.push_back(pEntry->Name());
    ASSERT_FALSE(kProgramServiceNames.empty());
    for (const char* pszName : kProgramServiceNames)
        EXPECT_EQ(std::count(vecNames.begin(), vecNames.end(), pszName), 1) << pszName;
    for (const std::string& strName : vecNames)
        EXPECT_TRUE(std::count(kProgramServiceNames.begin(), kProgramServiceNames.end(), strName) +
                        std::count(kTestServiceNames.begin(), kTestServiceNames.end(), strName) ==
                    1)
            << strName << " is listed, but declared neither by the program nor by a test";
    EXPECT_TRUE(std::is_sorted(vecNames.begin(), vecNames.end()));
}

}  // namespace ProcessServiceTests
