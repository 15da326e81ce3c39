/*
 * Binds the time-seller window to CTimeSellerDlgLogic by copying the fields in and out around each
 * action. Every time button, the reset button and the all-lanes box read the fields into the
 * logic, act, then write the logic's values back. OK reads the fields and closes only if the logic
 * accepts the time and sells through the engine. Lanes beyond the track's count are hidden at
 * start.
 */
#include "Dialogs/RaceDay/TimeSellerDlg.h"

#include "CoreCode/Dictionary/Dictionary.h"
#include "CoreCode/Engine/Engine.h"
#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "CoreCode/Settings/ProgramSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

CTimeSellerDlg::CTimeSellerDlg(CEngine& engine, QWidget* pParent)
    : CTemplateDlg(TimeSellerDlgTemplate(), pParent), m_engine(engine)
{
    // Each handler brackets its action with a save and a reload, so the logic sees what was typed
    // and the window shows what the logic changed.
    auto onClick = [this](int nId, auto fnAction) {
        if (auto* pButton = qobject_cast<QAbstractButton*>(GetDlgItem(nId)))
            connect(pButton, &QAbstractButton::clicked, this, [this, fnAction] {
                UpdateData(true);
                fnAction();
                UpdateData(false);
            });
    };
    // The two arrays pair by index: the third button, IDC_SELL_15MIN, calls OnTimeButton(15).
    const int arrIds[5] = {IDC_SELL_5MIN, IDC_SELL_10MIN, IDC_SELL_15MIN, IDC_SELL_30MIN, IDC_SELL_1HOUR};
    const int arrMinutes[5] = {5, 10, 15, 30, 60};
    for (int i = 0; i < 5; ++i) onClick(arrIds[i], [this, n = arrMinutes[i]] { m_logic.OnTimeButton(n); });
    onClick(IDC_SELL_RESET, [this] { m_logic.OnReset(); });
    if (auto* pAll = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_SELL_ALL_LANES)))
        connect(pAll, &QAbstractButton::clicked, this, &CTimeSellerDlg::OnBnClickedCheckSellAll);
}

bool CTimeSellerDlg::OnInitDialog()
{
    TRACE_ENTER();
    setWindowTitle(QString::fromStdString(DictionaryText(TXT_SELL_TITLE)));
    const int nLanes = TrackLaneCount();
    // There are eight lane boxes; with 5 lanes, boxes 0 to 4 get captions and boxes 5 to 7 are
    // hidden.
    for (int i = 0; i < 8; ++i) {
        if (i < nLanes)
            SetDlgItemText(IDC_SELL_LANE1 + i, CTimeSellerDlgLogic::LaneCaption(i));
        else
            Controls().SetControlState(IDC_SELL_LANE1 + i, CONTROL_HIDDEN);
    }
    SetButtonFace(IDOK, CLR_SELL_OK_FACE);
    SetButtonFace(IDC_SELL_RESET, CLR_SELL_RESET_FACE);
    UpdateData(false);
    return false;
}

void CTimeSellerDlg::UpdateData(bool bSave)
{
    // Boxes missing from the template are skipped in both directions, so that lane's value in the
    // logic is left unchanged.
    for (int i = 0; i < 8; ++i) {
        auto* pBox = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SELL_LANE1 + i));
        if (!pBox) continue;
        if (bSave)
            m_logic.m_bLane[i] = pBox->isChecked() ? 1 : 0;
        else
            pBox->setChecked(m_logic.m_bLane[i] != 0);
    }
    if (auto* pAll = qobject_cast<QCheckBox*>(GetDlgItem(IDC_SELL_ALL_LANES))) {
        if (bSave)
            m_logic.m_bAllLanes = pAll->isChecked() ? 1 : 0;
        else
            pAll->setChecked(m_logic.m_bAllLanes != 0);
    }
    if (auto* pEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SELL_TIME))) {
        if (bSave)
            m_logic.m_strTime = pEdit->text().toStdString();
        else
            pEdit->setText(QString::fromStdString(m_logic.m_strTime));
    }
}

void CTimeSellerDlg::OnBnClickedCheckSellAll()
{
    UpdateData(true);
    m_logic.OnSellAll();
    UpdateData(false);
}

void CTimeSellerDlg::accept()
{
    TRACE_ENTER();
    UpdateData(true);
    // When OnOk refuses, the dialog stays open and the time field gets focus with its text
    // selected for retyping.
    if (!m_logic.OnOk(m_engine)) {
        // The time cannot be read: it waits to be corrected.
        if (auto* pEdit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SELL_TIME))) {
            pEdit->setFocus();
            pEdit->selectAll();
        }
        return;
    }
    // Only an accepted time closes the dialog as Accepted.
    CTemplateDlg::accept();
}
