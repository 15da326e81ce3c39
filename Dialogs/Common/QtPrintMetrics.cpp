/*
 * Maps layout fonts to device fonts, cached by face and height, and measures text with them.
 */
#include "Dialogs/Common/QtPrintMetrics.h"

#include "Dialogs/Common/QtString.h"

#include <QFontMetrics>

#include <algorithm>

QFont CQtPrintMetrics::Font(const structPrintFont& font) const
{
    const auto key = std::make_pair(font.strFace, font.nHeight);
    auto it = m_mapFonts.find(key);
    if (it != m_mapFonts.end()) return it->second;
    QFont f(ToQString(font.strFace));
    // The pixel size whose line height is the cell height asked for.
    f.setPixelSize(1000);
    const int nRef = QFontMetrics(f, m_pDevice).height();
    // Scaled from a 1000-pixel probe, with rounding. E.g. if 1000 pixels give an 1150-pixel line,
    // a cell height of 23 gives (23000+575)/1150 = 20 pixels; the result is never below 1.
    f.setPixelSize(std::max(1, nRef > 0 ? (font.nHeight * 1000 + nRef / 2) / nRef : font.nHeight));
    m_mapFonts.emplace(key, f);
    return f;
}

int CQtPrintMetrics::TextWidth(const structPrintFont& font, const std::string& strText) const
{
    return QFontMetrics(Font(font), m_pDevice).horizontalAdvance(ToQString(strText));
}
