// A push button whose caption breaks into lines at blanks where one line is
// wider than the button, as a multi-line button of the classic platform does.
#pragma once

#include <QPushButton>
#include <QRect>

class CWrapButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CWrapButton(const QString& strText, QWidget* pParent = nullptr);
    // Where the caption is drawn within a button of the rectangle.
    static QRect TextRect(const QRect& rcButton) { return rcButton.adjusted(2, 1, -2, -1); }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
