// What the program's start loads: the dynamic loader's list of the shared
// objects it maps before main() runs (as ldd gives it) names none of the
// libraries only publishing, speech and sound playback need; those come with
// the program's own modules, opened when the service is first used.
#include "PeerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace ProgramStartTests {

TEST(ProgramStart, TheLoaderMapsNoLibraryOfPublishingSpeechOrSoundAtTheStart)
{
    CPeerProcess loader;
    ASSERT_TRUE(loader.StartUntilOutput({"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", BREXOVANT_PROGRAM}, "libc.so"));
    ASSERT_TRUE(loader.WaitForExit(10000));
    const std::string strLoaded = loader.Output();
    ASSERT_NE(strLoaded.find("libQt6Widgets"), std::string::npos) << strLoaded;
    for (const char* pszLibrary : {"libcurl", "libssh2", "libespeak-ng", "libasound", "libsndfile", "libbrexovant_"})
        EXPECT_EQ(strLoaded.find(pszLibrary), std::string::npos) << pszLibrary << " at the start:\n" << strLoaded;
}

}  // namespace ProgramStartTests
