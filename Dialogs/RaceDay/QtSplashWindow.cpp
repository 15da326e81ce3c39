/*
 * Tracks a splash window by a guarded pointer, which becomes null once the window has deleted
 * itself on close.
 */
#include "Dialogs/RaceDay/QtSplashWindow.h"

CQtSplashWindow::~CQtSplashWindow() { delete m_pWnd.data(); }

bool CQtSplashWindow::IsOpen() const { return m_pWnd && m_pWnd->isVisible(); }
