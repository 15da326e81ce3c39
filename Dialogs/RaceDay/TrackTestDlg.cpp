/*
 * Wires the track-test template dialog to CTrackTestDlgLogic. The constructor connects the eight
 * lane fields, the All button and the two arrow buttons. OnInitDialog hides the lanes the logic
 * does not show and paints the others in their lane colours. The minimum lap time lives as text in
 * the logic and moves to and from the edit only through UpdateData. The arrows and OK call
 * UpdateData(true) before the logic acts, and the arrows call UpdateData(false) after it. OK
 * closes the dialog only when the logic's OnOk accepts the time.
 */
#include "Dialogs/RaceDay/TrackTestDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Lanes/LaneColours.h"
#include "Include/LargeField.h"


#include <QAbstractButton>
#include <QLineEdit>

CTrackTestDlg::CTrackTestDlg(CEngine& engine, QWidget* pParent)
    : CTemplateDlg(TrackTestDlgTemplate(), pParent), m_logic(engine)
{
    // Lane controls have consecutive ids from IDC_TRACKTEST_LANE1, so lane i (0 to 7) is LANE1 +
    // i. The lambda captures i by value, so each field reports its own lane.
    for (int i = 0; i < 8; ++i)
        if (auto* pField = Controls().ItemAs<CLargeField>(IDC_TRACKTEST_LANE1 + i))
            connect(pField, &CLargeField::clicked, this, [this, i] { OnBnClickedButtonTrackX(i); });
    // All goes through the same handler as a lane, passing the logic's eAll marker instead of a
    // lane index.
    if (auto* pAll = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_TRACKTEST_ALL)))
        connect(pAll, &QAbstractButton::clicked, this, [this] { OnBnClickedButtonTrackX(CTrackTestDlgLogic::eAll); });
    // Each arrow saves the edit into the logic first, so OnArrow steps the text the user typed,
    // then writes the stepped value back into the edit.
    auto onArrow = [this](int nId, bool bUp) {
        if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(nId)))
            connect(pButton, &QAbstractButton::clicked, this, [this, bUp] {
                UpdateData(true);
                m_logic.OnArrow(bUp);
                UpdateData(false);
            });
    };
    onArrow(IDC_TRACKTEST_UP, true);
    onArrow(IDC_TRACKTEST_DOWN, false);
}

bool CTrackTestDlg::OnInitDialog()
{
    TRACE_ENTER();
    setWindowTitle(QString::fromStdString(DictionaryText(TXT_TRACKTEST_TITLE)));
    SetButtonFace(IDOK, CLR_TRACKTEST_OK_FACE);
    for (int i = 0; i < 8; ++i) {
        const int nId = IDC_TRACKTEST_LANE1 + i;
        // A lane the logic does not show is hidden and gets no colour or caption.
        if (!CTrackTestDlgLogic::IsLaneShown(i)) {
            Controls().SetControlState(nId, CONTROL_HIDDEN);
            continue;
        }
        Controls().SetControlState(nId, CONTROL_ENABLED);
        if (auto* pField = Controls().ItemAs<CLargeField>(nId)) {
            pField->SetBkColor(static_cast<COLORREF>(CLaneColours::GetInstance()->GetColour(i)));
            pField->SetText(QString::fromStdString(CTrackTestDlgLogic::LaneCaption(i)));
        }
    }
    // Text colours come from the logic's per-lane state and are set after the backgrounds.
    ShowLaneColours();
    UpdateData(false);
    return false;
}

void CTrackTestDlg::ShowLaneColours()
{
    for (int i = 0; i < 8; ++i)
        if (auto* pField = Controls().ItemAs<CLargeField>(IDC_TRACKTEST_LANE1 + i))
            pField->SetTextColor(m_logic.LaneTextColour(i));
}

void CTrackTestDlg::UpdateData(bool bSave)
{
    auto* pEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_TRACKTEST_MINLAP));
    if (!pEdit) return;
    if (bSave)
        m_logic.m_strMinLapTime = pEdit->text().toStdString();
    else
        pEdit->setText(QString::fromStdString(m_logic.m_strMinLapTime));
}

// After the logic switches a lane (or every lane for eAll), only the text colours are redrawn; the
// backgrounds stay as OnInitDialog set them.
void CTrackTestDlg::OnBnClickedButtonTrackX(int n)
{
    m_logic.OnButtonTrackX(n);
    ShowLaneColours();
}

void CTrackTestDlg::accept()
{
    TRACE_ENTER();
    UpdateData(true);
    // A rejected minimum lap time moves focus to the edit and keeps the dialog open; the base
    // accept is reached only after OnOk succeeds.
    if (!m_logic.OnOk()) {
        if (QWidget* pEdit = GetDlgItem(IDC_TRACKTEST_MINLAP)) pEdit->setFocus();
        return;
    }
    CTemplateDlg::accept();
}
