// The shipped help pages, icons and the waving flag: present under their exact
// names in the source tree and in an installed copy, readable, and linked;
// the installed program holds no path of the build.
#include "Dialogs/MainWindow/BrexovantDlg.h"
#include "Platform/Files/TextCodec.h"
#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMovie>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ShippedResourcesTests {

namespace {
const std::vector<std::string> kPages = {
    "Main", "Install", "History", "Entry", "RaceSetup", "AdvRaceSetup", "RaceFormats",
    "TrackSetup", "Remote", "ProgramSetup", "Simulation", "Scoreboard", "Result", "TrackRecords",
    "Statistics", "WEBConnect", "WEBAsOneTrack", "PhoneServer", "WEBPublishing"};

std::string SourceResources() { return SourceDir() + "/Resources/"; }

// Installs the build into a fresh prefix and answers its program folder.
std::string InstalledResources(const CTempDir& prefix)
{
    const std::string strCommand = std::string("'") + BREXOVANT_CMAKE_COMMAND + "' --install '" +
                                   BREXOVANT_TEST_BUILD_DIR + "' --prefix '" + prefix.Path() + "' >/dev/null";
    EXPECT_EQ(std::system(strCommand.c_str()), 0) << strCommand;
    return prefix.Path() + "share/brexovant/";
}

std::set<std::string> RelativeLinks(const std::string& strHtml)
{
    std::set<std::string> links;
    static const std::regex href("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(strHtml.begin(), strHtml.end(), href); it != std::sregex_iterator(); ++it)
        links.insert((*it)[1].str());
    return links;
}

void CheckHelpFolder(const std::string& strFolder)
{
    SCOPED_TRACE(strFolder);
    for (const std::string& strName : kPages) {
        SCOPED_TRACE(strName);
        const std::string strPath = strFolder + "BrexovantHelp/BrexovantHelp_" + strName + ".htm";
        ASSERT_TRUE(std::filesystem::is_regular_file(strPath));
        const std::string strHtml = ReadBytes(strPath);
        EXPECT_TRUE(IsValidUtf8(strHtml));
        EXPECT_NE(strHtml.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_TRUE(std::regex_search(strHtml, std::regex("<title>[^<]+</title>")));
        EXPECT_TRUE(std::regex_search(strHtml, std::regex("<p>[^<]+")));
        EXPECT_EQ(strHtml.find("http"), std::string::npos) << "no address on the Internet";
        EXPECT_EQ(strHtml.find("<script"), std::string::npos);
        const std::set<std::string> links = RelativeLinks(strHtml);
        for (const std::string& strLink : links) {
            EXPECT_EQ(strLink.find('/'), std::string::npos) << strLink;
            EXPECT_TRUE(std::filesystem::is_regular_file(strFolder + "BrexovantHelp/" + strLink)) << strLink;
        }
        if (strName == "Main") {
            for (const std::string& strOther : kPages) {
                if (strOther == "Main") continue;
                EXPECT_TRUE(links.count("BrexovantHelp_" + strOther + ".htm")) << strOther;
            }
        } else {
            EXPECT_TRUE(links.count("BrexovantHelp_Main.htm"));
        }
    }
}
}  // namespace

TEST(ShippedResources, HelpPagesInTheSourceTreeAndInAnInstalledCopyWithNoPathOfTheBuild)
{
    CheckHelpFolder(SourceResources());
    CTempDir prefix;
    const std::string strInstalled = InstalledResources(prefix);
    CheckHelpFolder(strInstalled);
    EXPECT_TRUE(std::filesystem::is_regular_file(strInstalled + "Icons/128.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(strInstalled + "MultiMedia/WavingFlag.gif"));
    // The installed program and its modules hold no path of the machine that
    // built them: they never look in the source tree, nor name it, not even
    // as the build folder reaches it (../clone/ for a build folder beside the
    // clone), nor the build folder. A folder is looked for as any tool finds
    // it: with its closing '/' and without (as the debug information names
    // the folder each unit was compiled in).
    std::vector<std::string> files = {prefix.Path() + "bin/brexovant"};
    for (const auto& entry : std::filesystem::directory_iterator(prefix.Path() + "lib/brexovant/modules/"))
        files.push_back(entry.path().string());
    EXPECT_GE(files.size(), 4u) << "the program and its three modules";
    std::vector<std::string> folders = {SourceDir(), std::string(BREXOVANT_TEST_BUILD_DIR)};
    std::string strFromBuild;
    bool bNamesAFolder = false;
    for (const auto& part : std::filesystem::path(SourceDir()).lexically_relative(BREXOVANT_TEST_BUILD_DIR)) {
        if (part.empty()) continue;
        strFromBuild += (strFromBuild.empty() ? "" : "/") + part.string();
        bNamesAFolder = bNamesAFolder || part != "..";
    }
    if (bNamesAFolder) folders.push_back(strFromBuild);
    for (const std::string& strFile : files) {
        SCOPED_TRACE(strFile);
        const std::string strBytes = ReadBytes(strFile);
        ASSERT_FALSE(strBytes.empty());
        for (std::string strFolder : folders) {
            while (strFolder.size() > 1 && strFolder.back() == '/') strFolder.pop_back();
            // Without the '/' the folder is found with it too.
            EXPECT_EQ(strBytes.find(strFolder), std::string::npos) << strFolder;
        }
    }
}

// The files moc makes in the build folder include the windows' headers by a
// name from the top of the tree, as the program's own files do: a header
// reached by ../ steps out of the build folder puts a folder of the machine
// into the debug information, where no prefix map reaches it.
TEST(ShippedResources, MocFilesNameTheirHeadersFromTheTopOfTheTree)
{
    static const std::regex include("#include \"([^\"]*)\"");
    int nMocFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(BREXOVANT_TEST_BUILD_DIR) +
                                                                           "/brexovant_gui_autogen")) {
        if (entry.path().filename().string().rfind("moc_", 0) != 0) continue;
        ++nMocFiles;
        const std::string strMoc = ReadBytes(entry.path().string());
        for (auto it = std::sregex_iterator(strMoc.begin(), strMoc.end(), include); it != std::sregex_iterator();
             ++it) {
            const std::string strHeader = (*it)[1].str();
            EXPECT_TRUE(std::filesystem::is_regular_file(SourceDir() + "/" + strHeader))
                << entry.path() << " includes " << strHeader;
        }
    }
    EXPECT_GT(nMocFiles, 10);
}

TEST(ShippedResources, IconsAndTheWavingFlagLoad)
{
    for (int nIcon : {128, 221, 223, 224, 225, 226, 227}) {
        SCOPED_TRACE(nIcon);
        QImage image(QString::fromStdString(SourceResources() + "Icons/" + std::to_string(nIcon) + ".png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 16);
        EXPECT_GE(image.height(), 16);
    }
    QMovie flag(QString::fromStdString(SourceResources() + "MultiMedia/WavingFlag.gif"));
    ASSERT_TRUE(flag.isValid());
    ASSERT_GT(flag.frameCount(), 1);
    for (int i = 0; i < flag.frameCount(); ++i) {
        ASSERT_TRUE(flag.jumpToFrame(i));
        EXPECT_GT(flag.nextFrameDelay(), 0) << i;
    }
}

TEST(ShippedResources, TheMainWindowShowsTheProgramsEmblem)
{
    CTempDir data;
    CRuntimeDir runtime;
    CRecordingPrompt prompt;
    CScopedService<CUserPromptSeam> userPromptInstalled(&prompt);
    WriteBytes(data.File("Brexovant.ini"), "[PgmSetup]\r\nCOM_A=(None)\r\n");
    {
        CBrexovantDlg dlg(std::vector<std::string>{"brexovant", "path=" + data.Path()});
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_FALSE(dlg.windowIcon().pixmap(32, 32).isNull());
    }
}

TEST(ShippedResources, TheReadmeSaysTheHelpVideoIsNotIncluded)
{
    const std::string strReadme = ReadBytes(SourceDir() + "/README.md");
    EXPECT_NE(strReadme.find("`HelpEntryDlg.mp4`"), std::string::npos);
    EXPECT_NE(strReadme.find("not included"), std::string::npos);
}

}  // namespace ShippedResourcesTests
