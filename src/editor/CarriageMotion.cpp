#include "editor/CarriageMotion.h"

#include "editor/MediaClock.h"
#include "editor/scene/MechanismView.h"
#include "editor/scene/TypebarLayout.h"
#include "editor/sound/TypeSound.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double timeGraceS = 1e-9;

class TypeSoundPlayer final : public CarriageSound {
public:
    void play(bool returning, bool bulk) override { TypeSound::shared().play(returning, bulk); }
};

// The end value exactly once the fraction reaches 1, so a last frame lands on its target.
qreal between(qreal from, qreal to, double fraction)
{
    return fraction >= 1 ? to : from + (to - from) * fraction;
}

bool moved(qreal from, qreal to)
{
    return std::abs(to - from) > CarriageMotion::smallestMovePx;
}

// Whether images drawn at x and at y fill the same device pixels. The raster engine rounds
// halves away from zero; near a half the painter's whole-pixel offset could tip the rounding,
// so such a position never counts as unmoved.
bool sameDeviceColumn(qreal x, qreal y, qreal dpr)
{
    constexpr qreal tieMarginPx = 1e-6;
    const qreal a = x * dpr, b = y * dpr;
    const auto nearHalf = [](qreal v) { return std::abs(std::abs(v - std::trunc(v)) - 0.5) < tieMarginPx; };
    return !nearHalf(a) && !nearHalf(b) && std::round(a) == std::round(b);
}

// The minimal head with its arm, slug and shadows at any lift.
QRectF headBox(const SceneMetrics &m, qreal x)
{
    const qreal s = m.scale();
    const qreal railY = 0.82 * m.size.height();
    const qreal margin = 26 * s + 2;
    const qreal top = railY - 29 * s - 33 * s - 14 * s - 3 * s - margin;
    const qreal bottom = railY + 33 * s + margin;
    return QRectF(x - 80 * s - margin, top, 160 * s + 2 * margin, bottom - top);
}

// The classic typebar from its pivot to its tip at a depth, with its slug and shadow.
QRectF typebarBox(const SceneMetrics &m, int spoke, qreal strike)
{
    if (strike <= 0)
        return {};
    const QRectF F = m.classicFrame();
    const auto place = [&](QPointF unit) { return QPointF(F.x() + unit.x() * F.width(), F.y() + unit.y() * F.height()); };
    const QPointF a = place(MechanismView::spokePivot(spoke));
    const QPointF b = place(MechanismView::spokeTip(spoke, strike));
    const qreal margin = 0.02 * F.width() + 6;
    return QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
}
}

CarriageSound &CarriageSound::typeSound()
{
    static TypeSoundPlayer player;
    return player;
}

CarriageMotion::CarriageMotion(const MediaClock &clock, CarriageSound &sound) : clock(clock), sound(sound) {}

CarriageOutcome CarriageMotion::refresh(const CarriageRefresh &request, const CarriageGeometry &g, const CarriageState &state)
{
    CarriageOutcome out;
    const SceneMetrics &m = g.metrics;
    const bool marked = state.marked;
    if (request.edited && !marked) {
        out.showInput = true;
        out.input = state.editing ? std::nullopt : request.strikeCharacter;
        follows = true;
    }

    const qreal scroll = state.shown.scroll;
    const QRectF &caret = g.caret;
    out.documentY = caret.top() - g.scrollViewTop + scroll;
    const qreal dy = out.documentY - lastDocumentY;
    const bool lineChange = std::abs(dy) > m.lineHeight * 0.5;

    // Scroll positions are whole pixels: a fractional target would make every refresh glide
    // a sub-pixel that the scroll bar cannot show.
    const qreal limit = g.textHeight - g.visibleHeight;
    const qreal wanted = std::max(std::round(std::min(caret.top() + scroll - m.lineY(), limit)), 0.0);
    const bool classic = m.classic;
    const qreal targetX = classic ? m.size.width() / 2 : caret.left();
    const bool follow = !state.editing && !marked && follows && state.selectionEmpty;
    const bool animateNow = request.animate && state.motionEnabled && state.keyWindow && !request.bulk && follow;

    animating = false;
    geometry = g;
    editing = state.editing;
    drawn = state.shown;
    drawnTop = paperTop(g, scroll, state.editing);
    drawnSpoke = state.activeSpoke;

    origin = state.shown;
    goal.headX = targetX;
    // The paper travels by whole pixels, as the window lays out the text on it.
    if (!classic)
        goal.paperOffsetX = 0;
    else if (follow)
        goal.paperOffsetX = std::round(targetX + state.shown.paperOffsetX - caret.left());
    else
        goal.paperOffsetX = state.shown.paperOffsetX;
    goal.scroll = follow ? wanted : scroll;
    goal.strike = 0;

    const std::optional<int> typebar = TypebarLayout::index(request.strikeCharacter);
    striking = request.edited && !request.bulk && !marked && typebar.has_value();
    spoke = state.activeSpoke;

    const bool glide = animateNow
        && (moved(origin.headX, goal.headX) || moved(origin.paperOffsetX, goal.paperOffsetX)
            || moved(origin.scroll, goal.scroll) || request.edited);
    if (glide) {
        if (striking) {
            // The same typebar goes on from its depth; another one starts from rest.
            if (state.activeSpoke != *typebar)
                origin.strike = 0;
            spoke = *typebar;
            out.selectSpoke = *typebar;
        }
        travel = lineChange ? lineChangeTravelS : travelS;
        duration = std::max(travel, striking ? strikeS : 0.0);
        start = clock.now();
        animating = true;
        out.animates = true;
    } else {
        out.jump = targetFrame();
    }

    if (request.edited && !marked) {
        sound.play(lineChange, request.bulk);
        out.soundReturning = lineChange;
    }
    lastDocumentY = out.documentY;
    return out;
}

double CarriageMotion::travelFraction(double t, double travel)
{
    const double u = std::clamp(t / travel, 0.0, 1.0);
    return u >= 1 ? 1 : 1 - std::pow(1 - u, 3);
}

double CarriageMotion::strikeDepth(double t, double fromStrike)
{
    if (t < strikeDownS) {
        const double u = std::max(t, 0.0) / strikeDownS;
        return fromStrike + (1 - fromStrike) * (1 - std::pow(1 - u, 3));
    }
    const double back = std::min((t - strikeDownS) / strikeBackS, 1.0);
    return back >= 1 ? 0 : std::pow(1 - back, 2);
}

CarriageFrame CarriageMotion::tick()
{
    const double t = clock.now() - start;
    // A nanosecond's grace: media times are differences of large doubles, and a frame due at
    // the very end must end the animation.
    const bool finished = t >= duration - timeGraceS;
    if (finished) {
        animating = false;
        return frameAt(goal, true);
    }
    const double e = travelFraction(t, travel);
    CarriagePose pose;
    pose.headX = between(origin.headX, goal.headX, e);
    // Whole pixels on the way as at the ends, so the scene paints from the offsets shown.
    pose.scroll = std::round(between(origin.scroll, goal.scroll, e));
    pose.paperOffsetX = geometry.metrics.classic ? std::round(between(origin.paperOffsetX, goal.paperOffsetX, e)) : 0;
    pose.strike = striking ? strikeDepth(t, origin.strike) : 0;
    return frameAt(pose, false);
}

CarriageFrame CarriageMotion::targetFrame()
{
    CarriagePose pose = goal;
    pose.strike = 0;
    if (!geometry.metrics.classic)
        pose.paperOffsetX = 0;
    return frameAt(pose, true);
}

CarriageFrame CarriageMotion::frameAt(const CarriagePose &pose, bool finished)
{
    CarriageFrame frame;
    frame.pose = pose;
    frame.finished = finished;
    SceneMetrics m = geometry.metrics;
    m.paperOffsetX = pose.paperOffsetX;
    frame.scrollViewX = scrollViewX(m, pose.paperOffsetX);
    frame.paperTop = paperTop(geometry, pose.scroll, editing);
    frame.sceneDirty = sceneChange(m, drawn, drawnTop, pose, frame.paperTop, geometry.devicePixelRatio);
    frame.mechanismDirty = mechanismChange(m, drawn, drawnSpoke, pose, spoke);
    drawn = pose;
    drawnTop = frame.paperTop;
    drawnSpoke = spoke;
    return frame;
}

void CarriageMotion::stopFollowing()
{
    follows = false;
    animating = false;
    drawn.strike = 0;
}

std::optional<CarriageHandScroll> CarriageMotion::scrolled(bool programScroll, bool leftDrag,
                                                          const CarriageGeometry &g, qreal scroll, bool editingMode)
{
    if (programScroll || animating)
        return std::nullopt;
    if (leftDrag)
        follows = false;
    if (follows)
        return std::nullopt;
    CarriageHandScroll hand;
    hand.headX = g.metrics.classic ? g.metrics.size.width() / 2 : g.caret.left();
    hand.paperTop = paperTop(g, scroll, editingMode);
    return hand;
}

std::optional<CarriageFrame> CarriageMotion::resignKey()
{
    if (!animating)
        return std::nullopt;
    animating = false;
    return targetFrame();
}

CarriageVisibility CarriageMotion::visibility(const CarriageVisibilityInput &in) const
{
    const QRectF band = in.scrollFrame.adjusted(0, bandInsetPx, 0, -bandInsetPx);
    const QPointF o = in.caret.topLeft();
    // Half-open, as a point in a rectangle is everywhere else: the bottom edge lies outside.
    const bool inside = o.x() >= band.left() && o.x() < band.right() && o.y() >= band.top() && o.y() < band.bottom();
    CarriageVisibility v;
    v.headVisible = (follows || inside) && !in.findBarVisible && in.selectionEmpty && !in.marked;
    v.followButtonVisible = !follows && !in.editing;
    return v;
}

qreal CarriageMotion::paperTop(const CarriageGeometry &g, qreal scroll, bool editingMode)
{
    if (editingMode)
        return g.metrics.paper().top();
    return g.scrollViewTop + g.textInset - scroll - g.metrics.topMargin();
}

int CarriageMotion::scrollViewX(const SceneMetrics &metrics, qreal paperOffsetX)
{
    SceneMetrics m = metrics;
    m.paperOffsetX = paperOffsetX;
    return int(std::lround(m.editor().left()));
}

QRectF CarriageMotion::sceneChange(const SceneMetrics &m, const CarriagePose &from, qreal fromTop,
                                   const CarriagePose &to, qreal toTop, qreal dpr)
{
    const QRectF all(QPointF(0, 0), m.size);
    if (from.paperOffsetX != to.paperOffsetX || fromTop != toTop)
        return all;
    if (from.headX == to.headX)
        return {};
    // The light is an image drawn without transform: it lands on the device column its left
    // edge rounds to, so a move within that column shows nothing new.
    const QRectF was = m.lampLight(from.headX), now = m.lampLight(to.headX);
    if (skipsUnmovedLight && sameDeviceColumn(was.left(), now.left(), dpr))
        return {};
    return was.united(now).intersected(all);
}

QRectF CarriageMotion::mechanismChange(const SceneMetrics &m, const CarriagePose &from, int fromSpoke,
                                       const CarriagePose &to, int toSpoke)
{
    const QRectF all(QPointF(0, 0), m.size);
    if (m.classic) {
        if (from.strike == to.strike && fromSpoke == toSpoke)
            return {};
        return typebarBox(m, fromSpoke, from.strike).united(typebarBox(m, toSpoke, to.strike)).intersected(all);
    }
    if (from.headX == to.headX && from.strike == to.strike)
        return {};
    return headBox(m, from.headX).united(headBox(m, to.headX)).intersected(all);
}
