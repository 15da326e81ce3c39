// A file-open dialog whose file list is switched to a chosen view: the view
// command FILEDLG_VIEW_THUMBNAILS shows every picture as a thumbnail in a
// grid of large icons; any other command shows the plain list. It never asks
// about read-only opening, adds no extension and starts with no file name or
// filter (the caller sets folder, filters and file mode as it needs).
#pragma once

#include <QFileDialog>

class CFileDlg2 : public QFileDialog
{
    Q_OBJECT
public:
    explicit CFileDlg2(int nViewCommand, QWidget* pParent = nullptr);

    int ViewCommand() const { return m_nViewCommand; }
    // Edge of a thumbnail, in pixels.
    static constexpr int THUMBNAIL_SIZE = 96;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void ApplyViewCommand();

    int m_nViewCommand = 0;
};
