/*
 * Builds the factory test window over a CFactoryDlgLogic, taken either from the given factory or
 * from a local default. The default's Wait keeps the window painting but ignores user input. Each
 * of the four test buttons is tied to its logic handler through a member pointer, and OnInitDialog
 * hands start-up to the logic.
 */
#include "Dialogs/RaceDay/FactoryDlg.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

namespace {
// The program's test bench: a wait keeps the window painted (the status
// line changes) but takes no input.
class CQtFactoryDlgLogic : public CFactoryDlgLogic
{
public:
    using CFactoryDlgLogic::CFactoryDlgLogic;

protected:
    // Sleeps in slices of at most 10 ms and handles non-input events between slices until the
    // deadline passes; 25 ms runs about 10, 10 and 5 ms. Zero returns at once.
    void Wait(int nMilliseconds) override
    {
        QDeadlineTimer deadline(nMilliseconds);
        while (!deadline.hasExpired()) {
            QEventLoop loop;
            loop.processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, deadline.remainingTime())));
        }
    }
};
}  // namespace

// m_view is declared before m_pLogic, so it already exists when the logic is built on it. A null
// factory selects the local test-bench logic.
CFactoryDlg::CFactoryDlg(QWidget* pParent, std::function<std::unique_ptr<CFactoryDlgLogic>(IDialogView&)> fnLogic)
    : CTemplateDlg(FactoryDlgTemplate(), pParent),
      m_pLogic(fnLogic ? fnLogic(m_view) : std::make_unique<CQtFactoryDlgLogic>(m_view))
{
    setWindowTitle(QString::fromUtf8(FACTORY_DLG_CAPTION));
    // Binds a button id to a no-argument logic member, which is called on m_pLogic at click time;
    // a button the template lacks is skipped.
    auto onClick = [this](int nId, void (CFactoryDlgLogic::*pfn)()) {
        if (auto* pButton = Controls().ItemAs<QAbstractButton>(nId))
            connect(pButton, &QAbstractButton::clicked, this, [this, pfn] { (m_pLogic.get()->*pfn)(); });
    };
    onClick(IDC_FACTORY_RELAY_TEST, &CFactoryDlgLogic::OnBnClickedButtonRelayTest);
    onClick(IDC_FACTORY_SOUNDS, &CFactoryDlgLogic::OnBnClickedButtonSounds);
    onClick(IDC_FACTORY_VOICE, &CFactoryDlgLogic::OnBnClickedButtonvoice);
    onClick(IDC_FACTORY_UNIT_TEST, &CFactoryDlgLogic::OnBnClickedButtonUnitTest);
}

CFactoryDlg::~CFactoryDlg() = default;

bool CFactoryDlg::OnInitDialog()
{
    TRACE_ENTER();
    m_pLogic->InitDialog();
    return false;
}
