// The coloured button of every dialog's OK, Cancel and action buttons: a
// self-painted push button that keeps its default-button behaviour
// (COddButton, OddButton.h).
#pragma once

#include "CoreCode/Foundation/ColorRef.h"
#include "Dialogs/Common/OddButton.h"

// Text placement of a coloured button: horizontal and vertical, as the
// button's style bits give them; "neither" centres a single line.
enum class EButtonAlign { Neither, Left, Center, Right };
enum class EButtonVAlign { Neither, Top, Center, Bottom };

class CColorButton : public COddButton
{
    Q_OBJECT
public:
    explicit CColorButton(QWidget* pParent = nullptr);
    CColorButton(COLORREF clrText, COLORREF clrFace, QWidget* pParent = nullptr);
    CColorButton(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, QWidget* pParent = nullptr);
    CColorButton(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, COLORREF clrLight,
                 COLORREF clrHighlight, COLORREF clrShadow, COLORREF clrDarkShadow, QWidget* pParent = nullptr);

    void SetColor(COLORREF clrText, COLORREF clrFace);
    void SetColor(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled);
    void SetColor(COLORREF clrText, COLORREF clrFace, COLORREF clrDisabled, COLORREF clrLight,
                  COLORREF clrHighlight, COLORREF clrShadow, COLORREF clrDarkShadow);
    void SetDefaultColors();

    // "\n" in the caption starts a new line only with the multi-line style.
    void SetMultiLine(bool bMultiLine);
    bool IsMultiLine() const { return m_bMultiLine; }
    void SetTextAlign(EButtonAlign eAlign, EButtonVAlign eVAlign);

    COLORREF TextColor() const { return m_clrText; }
    COLORREF FaceColor() const { return m_clrFace; }
    COLORREF DisabledFaceColor() const { return m_clrDisabled; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    COLORREF m_clrText = 0;
    COLORREF m_clrFace = 0;
    COLORREF m_clrDisabled = 0;
    COLORREF m_clrLight = 0;
    COLORREF m_clrHighlight = 0;
    COLORREF m_clrShadow = 0;
    COLORREF m_clrDarkShadow = 0;
    bool m_bMultiLine = false;
    EButtonAlign m_eAlign = EButtonAlign::Neither;
    EButtonVAlign m_eVAlign = EButtonVAlign::Neither;
};
