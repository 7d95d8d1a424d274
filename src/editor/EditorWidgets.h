#pragma once

#include "editor/scene/FlippedView.h"

#include <QLabel>
#include <QWidget>
#include <functional>

class QPushButton;

// The window's root view: reports its resizes so the window lays itself out again.
class EditorRootView : public FlippedView {
    Q_OBJECT
public:
    using FlippedView::FlippedView;
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A one-line label of plain text, elided in the middle when it is too long.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    void setFullText(const QString &text);
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_full;
};

// The machine / editing switch: two segments, one selected.
class ModeControl : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 selectedHex = 0x625C51;

    explicit ModeControl(QWidget *parent = nullptr);
    std::function<void()> changed;
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    void setLabels(const QString &first, const QString &second);
    void setSegmentWidths(int first, int second);
    QPushButton *segment(int index) const { return m_segments[index]; }

private:
    QPushButton *m_segments[2];
    int m_selected = 0;
};
