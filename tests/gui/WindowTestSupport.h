// Helpers of the window tests: waiting with the event loop running, acting on
// a modal window once it shows, and where pictures of windows go.
#pragma once

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// WaitUntil's step in the window tests (WaitUntil(condition, nTimeoutMs,
// PumpEvents)): runs the Qt event loop over what is pending, deferred
// deletions included, and sleeps 5 ms, so that windows, timers and what
// other threads hand to the GUI thread go on while a test waits.
inline void PumpEvents() { QTest::qWait(5); }

// The file for a picture in the artifacts folder (made when missing).
inline QString ArtifactFile(const QString& strName)
{
    QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS");
    if (strDir.isEmpty()) strDir = QDir::tempPath() + "/brexovant-artifacts";
    QDir().mkpath(strDir);
    return strDir + "/" + strName;
}

// Runs fnAct on the next modal dialog of type T that shows. A dialog that
// never shows fails the test after a minute, and fnAct is then never called
// (it may hold references into a test that has ended).
template <class T>
void WhenModalShows(std::function<void(T*)> fnAct)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fnAct, deadline]() {
        auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (pDlg && pDlg->isVisible()) {
            pTimer->stop();
            pTimer->deleteLater();
            fnAct(pDlg);
        } else if (std::chrono::steady_clock::now() > deadline) {
            pTimer->stop();
            pTimer->deleteLater();
            ADD_FAILURE() << "No modal " << T::staticMetaObject.className() << " showed within a minute";
        }
    });
    pTimer->start(10);
}

// Chooses a file in an open file dialog and closes it with OK, as a user
// types the name: the dialog's selectFile() leaves the name field alone while
// that field has the focus (OK would then only open the folder). The choice
// is made again until the dialog has closed.
inline void ChooseInFileDialog(QFileDialog* pFiles, const QString& strPath)
{
    for (int nTry = 0; nTry < 100 && pFiles->isVisible(); ++nTry) {
        if (nTry > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pFiles->selectFile(strPath);
        if (auto* pName = pFiles->findChild<QLineEdit*>("fileNameEdit")) pName->setText(QFileInfo(strPath).fileName());
        static_cast<QDialog*>(pFiles)->accept();
    }
}
