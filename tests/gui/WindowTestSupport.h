// Helpers of the window tests: acting on a modal window once it shows, and
// where pictures of windows go.
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>

#include <functional>

// The file for a picture in the artifacts folder (made when missing).
inline QString ArtifactFile(const QString& strName)
{
    QString strDir = qEnvironmentVariable("BREXOVANT_ARTIFACTS");
    if (strDir.isEmpty()) strDir = QDir::tempPath() + "/brexovant-artifacts";
    QDir().mkpath(strDir);
    return strDir + "/" + strName;
}

// Runs fnAct on the next modal dialog of type T that shows.
template <class T>
void WhenModalShows(std::function<void(T*)> fnAct)
{
    auto* pTimer = new QTimer();
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fnAct]() {
        auto* pDlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!pDlg || !pDlg->isVisible()) return;
        pTimer->stop();
        pTimer->deleteLater();
        fnAct(pDlg);
    });
    pTimer->start(10);
}
