#pragma once

#include <QScrollArea>
#include <functional>

class FindBar;

// The scroll area of the text: its widget is the text view, sized by the window to the text's
// height, and its vertical bar's value is the scroll position the window sets. Reports wheel
// scrolling before it scrolls, and the find bar's showing and hiding once per change.
class EditorScrollView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr quint32 findBarHex = 0x2B2925;

    explicit EditorScrollView(QWidget *parent = nullptr);

    std::function<void()> manualScroll;
    std::function<void()> findBarVisibilityChanged;

    // The find bar shown above the text, inside this area; may be absent.
    void setFindBar(FindBar *bar);
    FindBar *findBar() const { return m_findBar; }
    bool isFindBarVisible() const;
    // The visible area of the text, known as soon as the frame is set (the viewport's own
    // geometry follows only at the next resize event of a hidden area).
    QSize visibleSize() const;

    // Lays out the find bar and the text area, and reports a changed find bar visibility.
    void tile();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FindBar *m_findBar = nullptr;
    bool m_previousFindBarVisible = false;
    bool m_tiling = false;
};
