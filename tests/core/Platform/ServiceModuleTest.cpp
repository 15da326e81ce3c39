// The program's own modules: looked for only beside the program's file, a
// missing one or one of another build refused with an error that names the
// file, the folders and the mend; the real modules of the build give their
// tables, and the services work through them.
#include "Platform/Processes/PublishingLibraries.h"
#include "Platform/Processes/ServiceModule.h"
#include "Platform/Processes/SoundLibrary.h"
#include "Platform/Processes/SpeechLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ServiceModuleTests {

// Beside the program (the build tree's program) or in lib/ beside its bin/
// (installed; the build tree's test programs): never the current folder.
TEST(ServiceModule, LookedForOnlyBesideTheProgram)
{
    EXPECT_EQ(ServiceModuleFolders("/usr/bin/brexovant"),
              (std::vector<std::string>{"/usr/bin/lib/brexovant/modules/", "/usr/bin/../lib/brexovant/modules/"}));
    EXPECT_EQ(ServiceModuleFolders("/home/club/build/tests/core_tests"),
              (std::vector<std::string>{"/home/club/build/tests/lib/brexovant/modules/",
                                        "/home/club/build/tests/../lib/brexovant/modules/"}));
    EXPECT_TRUE(ServiceModuleFolders("").empty());
}

#ifndef BREXOVANT_MODULES_BUILT_IN
TEST(ServiceModule, AMissingModuleOrOneOfAnotherBuildIsRefusedWithTheMend)
{
    struct structCase
    {
        const char* pszName;
        const char* pszFile;
        size_t nTableSize;
        const char* pszWhy;
    };
    const structCase cases[] = {
        {"missing", "libbrexovant_missing.so", sizeof(structSoundCalls), "it is in none of them"},
        {"another build", "libbrexovant_sound.so", sizeof(structSoundCalls) + 8, "belongs to another build"},
        {"no table", "libbrexovant_sound.so", sizeof(structSoundCalls), "belongs to another build"},
    };
    for (const structCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        testing::internal::CaptureStderr();
        CServiceModule module(c.pszFile, std::string(c.pszName) == "no table" ? "NoSuchTable" : "BrexovantSoundCalls",
                              c.nTableSize);
        EXPECT_EQ(module.Table(), nullptr);
        const std::string strError = module.Error();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Brexovant: " + strError + "\n")
            << "told once, on standard error, as the program's other lines";
        EXPECT_NE(strError.find(std::string("The program's module ") + c.pszFile + " could not be loaded"),
                  std::string::npos)
            << strError;
        EXPECT_NE(strError.find("/lib/brexovant/modules/"), std::string::npos) << strError;
        EXPECT_NE(strError.find(c.pszWhy), std::string::npos) << strError;
        EXPECT_NE(strError.find("Install the program again."), std::string::npos) << strError;
    }
}
#endif

// The build's own modules are found and give whole tables.
TEST(ServiceModule, TheBuildsModulesGiveTheirTables)
{
    const structSoundCalls* pSound = SoundCalls();
    ASSERT_NE(pSound, nullptr) << SoundModuleError();
    EXPECT_EQ(pSound->nSize, sizeof(structSoundCalls));
    EXPECT_NE(pSound->sf_readf_short, nullptr);
    const structSpeechCalls* pSpeech = SpeechCalls();
    ASSERT_NE(pSpeech, nullptr) << SpeechModuleError();
    EXPECT_NE(pSpeech->espeak_Synth, nullptr);
    const structPublishingCalls* pPublishing = PublishingCalls();
    ASSERT_NE(pPublishing, nullptr) << PublishingModuleError();
    EXPECT_NE(pPublishing->curl_easy_init, nullptr);
    EXPECT_NE(pPublishing->libssh2_sftp_init, nullptr);
}

}  // namespace ServiceModuleTests
