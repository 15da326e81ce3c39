// A drop-down list whose items can be disabled: disabled items are group
// headings (lavender, not indented) that can be chosen neither with the
// mouse nor with the keys; the other items stand indented under them.
#pragma once

#include <QComboBox>

#include <vector>

// Selects the first entry that begins with the text, ignoring case (an
// empty text finds none), without signalling a choice; its index or -1.
int SelectComboString(QComboBox& combo, const QString& strText);

class CExtendedComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CExtendedComboBox(QWidget* pParent = nullptr);

    // True for an index outside the flags (negative ones included), else
    // when its flag is 0.
    virtual bool IsItemEnabled(int nIndex) const;
    // A non-zero flag disables the item at that index.
    void SetItemFlag(int nIndex, int nFlag);
    // The flags as the owner writes them; call SyncItemFlags after writing.
    std::vector<int> m_arrItemFlags;
    void SyncItemFlags();

    // Scales the item height (the resizable dialog's proportional mode).
    void SetItemHeightScale(double dFactor);
    int SelectionFieldHeight() const { return m_nSelectionHeight; }
    double ItemHeightFactor() const { return m_dItemHeightFactor; }

    // Text shown before the latest selection.
    QString LastValidText() const { return m_strLastValidText; }

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    void OnActivated(int nIndex);
    void OnIndexChanged(int nIndex);

    QString m_strLastValidText;
    int m_nLastValidIndex = -1;
    double m_dItemHeightFactor = 1.0;
    double m_dScreenScale = 1.0;
    int m_nOriginalHeight = 0;
    int m_nSelectionHeight = 0;
};
