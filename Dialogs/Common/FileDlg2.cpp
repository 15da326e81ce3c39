#include "Dialogs/Common/FileDlg2.h"

#include "CoreCode/Foundation/Reports/TraceLog.h"
#include "Dialogs/Logic/Common/PromptDlgTemplates.h"

#include <QAbstractFileIconProvider>
#include <QFileIconProvider>
#include <QIconEngine>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QPixmap>

#include <memory>

namespace {
// The icon of a picture file: the picture itself, scaled to fit. It is read
// only when the view first paints it, on the GUI thread (the file model asks
// for icons on its own thread, where pictures must not be made).
class CThumbnailIconEngine : public QIconEngine
{
public:
    explicit CThumbnailIconEngine(const QString& strPath, const QIcon& fallback)
        : m_strPath(strPath), m_fallback(fallback)
    {
    }

    QIconEngine* clone() const override { return new CThumbnailIconEngine(*this); }

    void paint(QPainter* pPainter, const QRect& rc, QIcon::Mode eMode, QIcon::State eState) override
    {
        pPainter->drawPixmap(rc, pixmap(rc.size(), eMode, eState));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode eMode, QIcon::State eState) override
    {
        if (!m_bLoaded) Load();
        if (m_image.isNull()) return m_fallback.pixmap(size, eMode, eState);
        QImage scaled = m_image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        painter.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

private:
    void Load()
    {
        m_bLoaded = true;
        QImageReader reader(m_strPath);
        reader.setAutoTransform(true);
        QSize sizeImage = reader.size();
        if (sizeImage.isValid())
            reader.setScaledSize(sizeImage.scaled(CFileDlg2::THUMBNAIL_SIZE * 2, CFileDlg2::THUMBNAIL_SIZE * 2,
                                                  Qt::KeepAspectRatio));
        m_image = reader.read();
    }

    QString m_strPath;
    QIcon m_fallback;
    bool m_bLoaded = false;
    QImage m_image;
};

// File icons as usual, pictures as thumbnails.
class CThumbnailIconProvider : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo& info) const override
    {
        QIcon plain = QFileIconProvider::icon(info);
        if (!info.isFile() || QImageReader::imageFormat(info.absoluteFilePath()).isEmpty()) return plain;
        return QIcon(new CThumbnailIconEngine(info.absoluteFilePath(), plain));
    }
    using QFileIconProvider::icon;
};
}  // namespace

CFileDlg2::CFileDlg2(int nViewCommand, QWidget* pParent) : QFileDialog(pParent), m_nViewCommand(nViewCommand)
{
    TRACE_ENTER();
    // Our own dialog, so that its file view can be switched.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setDefaultSuffix(QString());
    if (m_nViewCommand == FILEDLG_VIEW_THUMBNAILS) {
        // One provider for the program's whole run: the file model's own
        // thread may still ask it for icons while a dialog goes.
        static CThumbnailIconProvider* s_pProvider = new CThumbnailIconProvider();
        setIconProvider(s_pProvider);
    }
    ApplyViewCommand();
}

void CFileDlg2::showEvent(QShowEvent* pEvent)
{
    QFileDialog::showEvent(pEvent);
    // After the dialog's own start-up the view is set again, as it may
    // have restored its last view mode.
    ApplyViewCommand();
}

void CFileDlg2::ApplyViewCommand()
{
    TRACE_ENTER();
    setViewMode(QFileDialog::List);
    if (m_nViewCommand != FILEDLG_VIEW_THUMBNAILS) return;
    auto* pList = findChild<QListView*>(QStringLiteral("listView"));
    if (!pList) return;
    pList->setViewMode(QListView::IconMode);
    pList->setIconSize(QSize(THUMBNAIL_SIZE, THUMBNAIL_SIZE));
    pList->setGridSize(QSize(THUMBNAIL_SIZE + 40, THUMBNAIL_SIZE + 40));
    pList->setResizeMode(QListView::Adjust);
    pList->setMovement(QListView::Static);
    pList->setWrapping(true);
    pList->setWordWrap(true);
}
