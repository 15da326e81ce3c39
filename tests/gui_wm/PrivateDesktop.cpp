#include "PrivateDesktop.h"

#include "TestSupport.h"

#include <QProcess>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {
// The program's absolute path from PATH; empty when it is not installed.
std::string FindProgram(const std::string& strName)
{
    const char* pszPath = std::getenv("PATH");
    std::istringstream dirs(pszPath ? pszPath : "/usr/bin:/bin");
    std::string strDir;
    while (std::getline(dirs, strDir, ':')) {
        const std::string strFile = (strDir.empty() ? std::string(".") : strDir) + "/" + strName;
        if (strFile[0] == '/' && ::access(strFile.c_str(), X_OK) == 0) return strFile;
    }
    return std::string();
}

// The display number Xvfb wrote (a line of digits) into its output.
std::string DisplayNumber(const std::string& strOutput)
{
    std::istringstream lines(strOutput);
    std::string strLine;
    while (std::getline(lines, strLine))
        if (!strLine.empty() && strLine.find_first_not_of("0123456789") == std::string::npos) return strLine;
    return std::string();
}
}  // namespace

bool CPrivateDesktop::Start(int nWidth, int nHeight)
{
    const std::string strXvfb = FindProgram("Xvfb");
    if (strXvfb.empty()) {
        m_strProblem = "no X server can be started here: Xvfb is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // Xvfb chooses a free display itself and writes its number to standard
    // output once clients may connect.
    const std::string strScreen = std::to_string(nWidth) + "x" + std::to_string(nHeight) + "x24";
    if (!m_server.StartUntilOutput({strXvfb, "-displayfd", "1", "-screen", "0", strScreen, "-nolisten", "tcp"}, "")) {
        m_strProblem = "no X server can be started here: Xvfb did not run";
        return false;
    }
    std::string strDisplay;
    WaitUntil([&] { return !(strDisplay = DisplayNumber(m_server.Output())).empty() || !m_server.IsRunning(); },
              20000);
    if (strDisplay.empty()) {
        m_strProblem = "no X server could be started here: Xvfb gave no display\n" + m_server.Output();
        return false;
    }
    ::setenv("DISPLAY", (":" + strDisplay).c_str(), 1);
    m_bNoXServer = false;

    const std::string strOpenbox = FindProgram("openbox");
    if (strOpenbox.empty()) {
        m_strProblem = "openbox is not installed (scripts/install-deps.sh installs it)";
        return false;
    }
    // The start-up command runs once openbox manages the screen.
    if (!m_windowManager.StartUntilOutput({strOpenbox, "--sm-disable", "--startup", "echo window-manager-ready"},
                                          "window-manager-ready", 0, 20000)) {
        m_strProblem = "openbox did not start on display :" + strDisplay + "\n" + m_windowManager.Output();
        return false;
    }
    m_bRunning = true;
    return true;
}

void CPrivateDesktop::Stop()
{
    m_windowManager.Stop();
    m_server.Stop();
    m_bRunning = false;
}

namespace {
// An XWD file's header: 25 big-endian 32-bit fields, then the window's name,
// the colour table (12 bytes a colour) and the rows of pixels.
enum EXwdField {
    eXwdHeaderSize = 0,
    eXwdPixmapFormat = 2,
    eXwdWidth = 4,
    eXwdHeight = 5,
    eXwdByteOrder = 7,
    eXwdBitsPerPixel = 11,
    eXwdBytesPerLine = 12,
    eXwdRedMask = 14,
    eXwdGreenMask = 15,
    eXwdBlueMask = 16,
    eXwdColours = 19,
    eXwdFields = 25
};

uint32_t BigEndian32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// The colour value of a channel under its mask, scaled to 0..255.
int Channel(uint32_t nPixel, uint32_t nMask)
{
    if (nMask == 0) return 0;
    int nShift = 0;
    while (!((nMask >> nShift) & 1)) ++nShift;
    const uint32_t nMax = nMask >> nShift;
    return static_cast<int>(((nPixel & nMask) >> nShift) * 255 / nMax);
}
}  // namespace

QImage ServerPixelsOfWindow(unsigned long nWindowId, std::string& strProblem)
{
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), QString::number(nWindowId)});
    if (!xwd.waitForFinished(20000) || xwd.exitCode() != 0) {
        strProblem = "xwd did not read the window: " + xwd.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray data = xwd.readAllStandardOutput();
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    if (data.size() < eXwdFields * 4) {
        strProblem = "xwd gave no header";
        return {};
    }
    uint32_t h[eXwdFields];
    for (int i = 0; i < eXwdFields; ++i) h[i] = BigEndian32(p + 4 * i);
    // Only what Xvfb's 24-bit screens give: a Z pixmap of 24- or 32-bit pixels.
    const int nBytes = static_cast<int>(h[eXwdBitsPerPixel]) / 8;
    if (h[eXwdPixmapFormat] != 2 || (nBytes != 3 && nBytes != 4)) {
        strProblem = "xwd gave an image of another kind (format " + std::to_string(h[eXwdPixmapFormat]) + ", " +
                     std::to_string(h[eXwdBitsPerPixel]) + " bits a pixel)";
        return {};
    }
    const qsizetype nOffset = qsizetype(h[eXwdHeaderSize]) + qsizetype(h[eXwdColours]) * 12;
    const int nWidth = static_cast<int>(h[eXwdWidth]), nHeight = static_cast<int>(h[eXwdHeight]);
    const qsizetype nLine = h[eXwdBytesPerLine];
    if (nWidth <= 0 || nHeight <= 0 || nLine < qsizetype(nWidth) * nBytes || data.size() < nOffset + nLine * nHeight) {
        strProblem = "xwd's image is cut short";
        return {};
    }
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    const bool bMsbFirst = h[eXwdByteOrder] != 0;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const unsigned char* q = p + nOffset + y * nLine + x * nBytes;
            uint32_t nPixel = 0;
            for (int b = 0; b < nBytes; ++b) nPixel |= uint32_t(q[bMsbFirst ? b : nBytes - 1 - b]) << (8 * (nBytes - 1 - b));
            image.setPixel(x, y, qRgb(Channel(nPixel, h[eXwdRedMask]), Channel(nPixel, h[eXwdGreenMask]),
                                      Channel(nPixel, h[eXwdBlueMask])));
        }
    return image;
}

CPrivateDesktop& Desktop()
{
    static CPrivateDesktop s_desktop;
    return s_desktop;
}
