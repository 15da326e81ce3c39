#include "QtUserPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {
bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QMessageBox::Icon IconOf(unsigned nFlags)
{
    switch (nFlags & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}
}  // namespace

CQtUserPrompt::CQtUserPrompt(QObject* pParent) : QObject(pParent) {}

int CQtUserPrompt::ShowBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    QMessageBox box(IconOf(nFlags), QString::fromStdString(strCaption), QString::fromStdString(strText),
                    QMessageBox::NoButton, QApplication::activeWindow());
    struct Choice { QMessageBox::StandardButton button; int id; };
    std::vector<Choice> choices;
    switch (nFlags & MB_TYPEMASK) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const Choice& c : choices) box.addButton(c.button);
    size_t nDefault = (nFlags & MB_DEFMASK) >> 8;
    if (nDefault < choices.size()) box.setDefaultButton(choices[nDefault].button);
    box.exec();
    auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked) return c.id;
    // Closed without a button: Cancel where there is one, else No, else OK.
    for (int id : {IDCANCEL, IDNO})
        for (const Choice& c : choices)
            if (c.id == id) return id;
    return IDOK;
}

int CQtUserPrompt::MessageBox(const std::string& strText, const std::string& strCaption, unsigned nFlags)
{
    if (!QCoreApplication::instance()) return CStdErrPrompt().MessageBox(strText, strCaption, nFlags);
    if (OnGuiThread()) return ShowBox(strText, strCaption, nFlags);
    int nResult = IDCANCEL;
    QMetaObject::invokeMethod(
        this, [&]() { nResult = ShowBox(strText, strCaption, nFlags); }, Qt::BlockingQueuedConnection);
    return nResult;
}

void CQtUserPrompt::NonModalMessage(const std::string& strText, const std::string& strCaption)
{
    NonModalMessageUntilClosed(strText, strCaption, nullptr);
}

void CQtUserPrompt::NonModalMessageUntilClosed(const std::string& strText, const std::string& strCaption,
                                               std::function<void()> onClosed)
{
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().NonModalMessage(strText, strCaption);
        if (onClosed) onClosed();
        return;
    }
    QString text = QString::fromStdString(strText), caption = QString::fromStdString(strCaption);
    QMetaObject::invokeMethod(
        this,
        [text, caption, onClosed]() {
            auto* pBox = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
            pBox->setAttribute(Qt::WA_DeleteOnClose);
            pBox->setModal(false);
            // The box deletes itself when closed: that is when it is gone.
            if (onClosed) QObject::connect(pBox, &QObject::destroyed, [onClosed]() { onClosed(); });
            pBox->show();
        },
        Qt::QueuedConnection);
}

void CQtUserPrompt::FatalMessage(const std::string& strText)
{
    if (!QCoreApplication::instance()) {
        CStdErrPrompt().FatalMessage(strText);
        return;
    }
    if (OnGuiThread()) {
        ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR);
        return;
    }
    // The GUI thread may be blocked on the failing thread itself: when it has
    // not shown the box in time, the text goes to standard error instead.
    struct State {
        std::mutex lock;
        std::condition_variable cv;
        bool bShown = false;
        bool bDone = false;
    };
    auto pState = std::make_shared<State>();
    QMetaObject::invokeMethod(
        this,
        [this, pState, strText]() {
            {
                std::lock_guard<std::mutex> g(pState->lock);
                pState->bShown = true;
            }
            pState->cv.notify_all();
            ShowBox(strText, "Brexovant", MB_OK | MB_ICONERROR);
            {
                std::lock_guard<std::mutex> g(pState->lock);
                pState->bDone = true;
            }
            pState->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> g(pState->lock);
    if (!pState->cv.wait_for(g, std::chrono::milliseconds(m_nFatalWaitMs), [&] { return pState->bShown; })) {
        std::fprintf(stderr, "%s\n", strText.c_str());
        std::fflush(stderr);
        return;
    }
    pState->cv.wait(g, [&] { return pState->bDone; });
}
