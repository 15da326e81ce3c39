// The phone-server window (template 274, "Personal Communication Server"):
// the start/stop toggle, the address the phones open with its QR code, the
// number of connected phones and the server's newest log lines. One window
// at a time: the engine keeps the open one; OK and closing clear it.
#pragma once

#include "Dialogs/Common/ResizableDlg.h"
#include "Dialogs/Logic/Link/PersonalCommunicationServerDlgLogic.h"

#include <QImage>

#include <string>
#include <vector>

class QTimerEvent;

const std::vector<structControlDef>& PersonalCommunicationServerDlgControlTable();

class CPersonalCommunicationServerDlg : public CResizableDlg
{
    Q_OBJECT
public:
    explicit CPersonalCommunicationServerDlg(QWidget* pParent = nullptr);
    ~CPersonalCommunicationServerDlg() override;

    // Raises the open window, else opens a new one (no parent) and records it in the engine.
    static CPersonalCommunicationServerDlg* Open();

    bool OnInitDialog() override;
    void OnBnClickedButtonStartStopServer();
    void OnBnClickedHelp();
    void OnBnClickedOk();
    // The state shown: button, address and QR code, count and log.
    void RefreshStatus();

    // The picture of a text's QR code for a square frame of nFrameSize pixels.
    static QImage DrawQrImage(const std::string& strText, int nFrameSize);
    const QImage& QrImage() const { return m_qrImage; }
    int QrSize() const { return m_nQrSize; }
    unsigned TimerId() const { return m_nTimerId; }

public slots:
    void reject() override;

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private:
    void ShowAddress(const std::string& strAddress);
    void DrawQrCode(const std::string& strText);
    void ClearQrCode();
    void KillTimerAndForget();

    int m_nQrSize = 0;
    QImage m_qrImage;
    int m_nTimerId = 0;
    bool m_bShownListening = false;
};
