// A self-painted push button that still takes part in the dialog's
// default-button handling: Enter presses the default one, and the default
// moves to a push button that gets the focus. The coloured button
// (ColorButton.h) builds on it.
#pragma once

#include <QPushButton>

class COddButton : public QPushButton
{
    Q_OBJECT
public:
    explicit COddButton(QWidget* pParent = nullptr);
    COddButton(const QString& strText, QWidget* pParent = nullptr);

    // Whether this button may become the dialog's default button.
    void EnableDefault(bool bCanBeDefault);
    bool CanBeDefault() const { return autoDefault(); }
    bool IsDefault() const { return isDefault(); }
    // Makes the push button with the given control id the default of its window.
    static void SetDefaultButton(QWidget* pWindow, int nId);
};
