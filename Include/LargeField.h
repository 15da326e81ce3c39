// The big-text display read from across the room: lane fields, race clock,
// message areas. It paints a solid background and one or more lines in a
// font sized from the field at every paint, and can scroll a new text in.
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Logic/Common/LargeFieldLayout.h"

#include <QString>
#include <QWidget>

class CLargeField : public QWidget
{
    Q_OBJECT
public:
    explicit CLargeField(QWidget* pParent = nullptr);
    ~CLargeField() override;

    void SetText(const QString& strText);
    QString GetText() const { return m_strShown; }
    // Scrolls the new text in over ten paints about 35 ms apart.
    void SetTextAnimated(const QString& strText);
    void SetBkColor(COLORREF clr);    // CLR_SYSTEM: the button face
    void SetTextColor(COLORREF clr);  // CLR_SYSTEM: the button text
    // Rows are taken when above 0; fit characters always (0, -1 or N).
    void SetSizing(int nRows, int nFitChars);
    void SetSmallerSubLines(bool b);
    void SetVerticalCentre(bool b);
    void SetBold(bool b);
    void SetItalic(bool b);
    void SetUnderline(bool b);
    void SetStrikeOut(bool b);
    void SetFontName(const QString& strName);
    static void SetDefaultFontName(const QString& strName);
    static QString DefaultFontName();

    COLORREF BkColor() const { return m_clrBackground; }
    COLORREF TextColor() const { return m_clrText; }
    bool IsAnimating() const { return m_nAnimationCounter > 0; }
    bool HasSmallerSubLines() const { return m_bSmallerSubLines; }
    bool IsVerticalCentre() const { return m_bVerticalCentre; }
    // Cell height of the font of the last paint.
    int LastFontHeight() const { return m_nLastFontHeight; }
    // The field's font (face, weight, style) at a cell height in pixels.
    QFont FontForCellHeight(int nCellHeight) const;
    // Width in pixels a line takes when drawn in the font.
    static int DrawnTextWidth(const QFont& font, const QString& strLine);

signals:
    // The left mouse button went down and up inside the field.
    void clicked();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    const structCharMetrics& Metrics() const;

    bool m_bPressed = false;
    COLORREF m_clrBackground = RGB(255, 255, 255);
    COLORREF m_clrText = 0;
    int m_nRows = 1;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bStrikeOut = false;
    bool m_bSmallerSubLines = false;
    bool m_bVerticalCentre = false;
    int m_nFitChars = 0;
    QString m_strFontName;
    QString m_strShown;
    QString m_strNext;
    int m_nAnimationCounter = 0;
    int m_nAnimationTimer = 0;
    int m_nLastFontHeight = 0;

    // Measuring metrics of the current face and weight, kept between paints.
    mutable structCharMetrics m_metrics;
    mutable double m_dCellPerEm = 0.0;
    mutable QString m_strMetricsKey;
};
