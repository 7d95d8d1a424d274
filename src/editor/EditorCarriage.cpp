// The window's carriage: each refresh measures the caret and the views, lets the carriage's
// motion decide between gliding and jumping, and applies its frames; hand scrolls, following,
// the head's visibility and the window's key, minimized and exposed states.
#include "app/settings/Settings.h"
#include "editor/EditorScrollView.h"
#include "editor/EditorWindowController.h"
#include "writing/FocusLayoutManager.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/SceneView.h"
#include "platform/Accessibility.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>

#include <cmath>

const MediaClock *EditorWindowController::carriageClock = nullptr;
CarriageSound *EditorWindowController::carriageSound = nullptr;

void EditorWindowController::queueRefresh(bool edited, bool bulk, const std::optional<QString> &strikeCharacter)
{
    if (!m_closed)
        m_queue.request(edited, bulk, strikeCharacter);
}

CarriageGeometry EditorWindowController::carriageGeometry(const QRectF &caret) const
{
    CarriageGeometry g;
    g.metrics = m_scene->metrics();
    g.caret = caret;
    // Where the text's visible area starts in the scene: below the find bar when it shows.
    const int scroll = m_scroll->verticalScrollBar()->value();
    g.scrollViewTop = m_textView->mapTo(m_scene, QPoint(0, 0)).y() + scroll;
    g.textInset = m_textView->textInset();
    g.textHeight = m_textView->height();
    g.visibleHeight = m_scroll->visibleSize().height();
    g.devicePixelRatio = m_scene->devicePixelRatioF();
    return g;
}

void EditorWindowController::refresh(bool animate, bool edited, bool bulk, const std::optional<QString> &strikeCharacter)
{
    if (m_updating || m_closed || !window())
        return;
    m_updating = true;
    ensureTextHeight();
    const bool marked = m_textView->hasMarkedText();
    // One measurement of the caret serves the whole refresh: a jump moves the text only while
    // following, when the head shows wherever the caret is.
    const QRectF caret = caretInScene();
    CarriageState state;
    state.shown = {m_mechanism->headX(), m_scene->paperOffsetX, qreal(m_scroll->verticalScrollBar()->value()),
                   m_mechanism->strike};
    state.activeSpoke = m_mechanism->activeSpoke();
    state.marked = marked;
    state.selectionEmpty = !m_textView->textCursor().hasSelection();
    state.editing = m_editing;
    state.keyWindow = isKeyWindow();
    state.motionEnabled = Settings::shared().motionEnabled();

    m_animationTimer.stop();
    const CarriageOutcome out =
        m_motion.refresh({animate, edited, bulk, strikeCharacter}, carriageGeometry(caret), state);
    if (out.showInput)
        m_mechanism->indicator()->showInput(out.input);
    if (out.selectSpoke)
        m_mechanism->selectSpoke(*out.selectSpoke);
    if (out.animates)
        m_animationTimer.start();
    else if (out.jump)
        apply(*out.jump);

    m_scene->editing = m_editing;
    if (m_mechanism->isHidden() != m_editing)
        m_mechanism->setVisible(!m_editing);
    updateFocus();
    updateVisibility(caret);
    updateChrome();
    m_updating = false;
}

void EditorWindowController::apply(const CarriageFrame &frame)
{
    // The program's own scroll: scrolled() must not take it for the user's.
    const bool wasUpdating = std::exchange(m_updating, true);
    const CarriagePose &pose = frame.pose;
    m_scene->paperOffsetX = pose.paperOffsetX;
    if (m_scroll->x() != frame.scrollViewX)
        m_scroll->move(frame.scrollViewX, m_scroll->y());
    m_scroll->verticalScrollBar()->setValue(int(std::lround(pose.scroll)));
    if (m_mechanism->headX() != pose.headX)
        m_mechanism->setHeadX(pose.headX);
    m_mechanism->strike = pose.strike;
    m_scene->headX = pose.headX;
    m_scene->paperTop = frame.paperTop;
    // Only what moved is painted again.
    if (!frame.sceneDirty.isEmpty())
        m_scene->update(frame.sceneDirty.toAlignedRect());
    if (!frame.mechanismDirty.isEmpty())
        m_mechanism->update(frame.mechanismDirty.toAlignedRect());
    m_updating = wasUpdating;
}

void EditorWindowController::animationTick()
{
    if (m_closed || !m_motion.running()) {
        m_animationTimer.stop();
        return;
    }
    const CarriageFrame frame = m_motion.tick();
    apply(frame);
    if (frame.finished)
        m_animationTimer.stop();
}

void EditorWindowController::stopFollowing()
{
    m_motion.stopFollowing();
    m_animationTimer.stop();
    if (m_mechanism->strike != 0) {
        m_mechanism->strike = 0;
        m_mechanism->update();
    }
    updateVisibility();
}

void EditorWindowController::returnToCursor()
{
    m_motion.setFollowing(true);
    refresh(true, false, false, std::nullopt);
    m_textView->setFocus();
}

void EditorWindowController::scrolled()
{
    if (m_closed)
        return;
    const bool leftDrag = QApplication::mouseButtons() & Qt::LeftButton;
    const int scroll = m_scroll->verticalScrollBar()->value();
    // Cheap first: most scrolls are the program's own or happen while following.
    if (m_updating || m_layingOut || m_motion.running() || (m_motion.following() && !leftDrag))
        return;
    const QRectF caret = caretInScene();
    const std::optional<CarriageHandScroll> hand =
        m_motion.scrolled(false, leftDrag, carriageGeometry(caret), scroll, m_editing);
    if (!hand)
        return;
    m_mechanism->setHeadX(hand->headX);
    m_scene->headX = hand->headX;
    m_scene->paperTop = hand->paperTop;
    updateVisibility(caret);
    m_scene->update();
}

void EditorWindowController::updateVisibility()
{
    updateVisibility(caretInScene());
}

void EditorWindowController::updateVisibility(const QRectF &caret)
{
    CarriageVisibilityInput input;
    input.caret = caret;
    input.scrollFrame = m_scroll->geometry();
    input.findBarVisible = m_scroll->isFindBarVisible();
    input.selectionEmpty = !m_textView->textCursor().hasSelection();
    input.marked = m_textView->hasMarkedText();
    input.editing = m_editing;
    const CarriageVisibility v = m_motion.visibility(input);
    if (m_mechanism->headVisible() != v.headVisible)
        m_mechanism->setHeadVisible(v.headVisible);
    m_scene->headVisible = m_mechanism->headVisible();
    // The lamp's light dims with the head.
    if (m_headShown != m_scene->headVisible) {
        m_headShown = m_scene->headVisible;
        m_scene->update();
        m_mechanism->update();
    }
    if (m_followButton->isVisible() != v.followButtonVisible)
        m_followButton->setVisible(v.followButtonVisible);
}

void EditorWindowController::updateFocus()
{
    if (!m_focusLayout)
        return;
    const Settings &settings = Settings::shared();
    // No range (nothing dimmed) with a selection, while composing, with focus off or no text.
    m_focusLayout->setFocusRange(FocusLayoutManager::paragraphFocusRange(m_textView->textCursor(), settings.paragraphFocus()));
    m_focusLayout->setSurroundingAlpha(
        FocusLayoutManager::surroundingAlphaFor(settings.focusIntensity(), settings.highContrast()));
}

void EditorWindowController::windowEvent(QObject *watched, QEvent *event)
{
    QWidget *top = window();
    if (!top)
        return;
    if (watched == top) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            // The desktop's motion and contrast options are read again when next used.
            Accessibility::invalidate();
            refresh(false, false, true, std::nullopt);
            break;
        case QEvent::WindowDeactivate:
            m_mechanism->updateIndicator();
            if (const std::optional<CarriageFrame> frame = m_motion.resignKey()) {
                m_animationTimer.stop();
                apply(*frame);
            }
            break;
        case QEvent::WindowStateChange:
            m_mechanism->updateIndicator();
            break;
        case QEvent::Show:
            // Exposure stands in for being covered; it is told to the native window only.
            if (QWindow *handle = top->windowHandle())
                handle->installEventFilter(this);
            break;
        default:
            break;
        }
    } else if (watched == top->windowHandle() && event->type() == QEvent::Expose) {
        m_mechanism->updateIndicator();
    }
}
