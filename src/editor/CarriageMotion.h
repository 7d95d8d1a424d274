#pragma once

#include "editor/scene/SceneMetrics.h"

#include <QRectF>
#include <QString>
#include <optional>

class MediaClock;

// Plays the sound the carriage asks for after an edit; the window's goes to TypeSound, tests
// record the requests.
class CarriageSound {
public:
    virtual ~CarriageSound() = default;
    virtual void play(bool returning, bool bulk) = 0;

    // Plays through the process's TypeSound.
    static CarriageSound &typeSound();
};

// What the carriage shows: the head's x (mechanism and scene alike), the paper's travel, the
// text's scroll position and the typebar's depth (0 at rest, 1 at the paper).
struct CarriagePose {
    qreal headX = 0;
    qreal paperOffsetX = 0;
    qreal scroll = 0;
    qreal strike = 0;

    bool operator==(const CarriagePose &) const = default;
};

// What the window measures for a refresh, in the scene's coordinates.
struct CarriageGeometry {
    // The scene's metrics now: its size, whether the classic carriage shows, the paper offset
    // shown and the actual line height.
    SceneMetrics metrics;
    // The caret's line box (top = block top + i * line height for line i of its block).
    QRectF caret;
    qreal scrollViewTop = 0; // y of the text scroll view's frame
    qreal textInset = 0;     // the text's top inset inside the text view
    qreal textHeight = 0;    // height of the text view's frame
    qreal visibleHeight = 0; // height of the scroll view's visible area
    qreal devicePixelRatio = 1; // the scene's, to tell which moves show on screen

    bool operator==(const CarriageGeometry &) const = default;
};

// The state of the window a refresh depends on.
struct CarriageState {
    CarriagePose shown;  // what the views show now; scroll is the scroll bar's value
    int activeSpoke = 0; // the mechanism's active typebar
    bool marked = false; // an input-method composition is in progress
    bool selectionEmpty = true;
    bool editing = false;
    bool keyWindow = true;
    bool motionEnabled = true; // the animation preference, and the desktop not reducing motion

    bool operator==(const CarriageState &) const = default;
};

// One refresh request, as the coalescing queue hands it on.
struct CarriageRefresh {
    bool animate = true;
    bool edited = false;
    bool bulk = false;
    std::optional<QString> strikeCharacter;

    bool operator==(const CarriageRefresh &) const = default;
};

// The positions to apply at one moment, in this order: the scene's paper offset, the scroll
// view's x, the scroll position, the mechanism's head x and strike, the scene's head x and
// paper top; then the two rectangles are marked for redisplay.
struct CarriageFrame {
    CarriagePose pose;
    int scrollViewX = 0;
    qreal paperTop = 0;
    QRectF sceneDirty;     // in the scene view; empty when nothing of it moved
    QRectF mechanismDirty; // in the mechanism view
    bool finished = true;  // the animation ends with this frame: stop the timer

    bool operator==(const CarriageFrame &) const = default;
};

// What a refresh decided. The controller applies it in this order: the lamp input, the
// typebar, then either starts the 16 ms timer or applies the jump; the sound has already been
// requested.
struct CarriageOutcome {
    bool showInput = false;              // call the indicator's showInput(input)
    std::optional<QString> input;
    std::optional<int> selectSpoke;      // the typebar to make active before the first frame
    bool animates = false;               // the timer must run; frames come from tick()
    std::optional<CarriageFrame> jump;   // apply at once (exactly when not animating)
    std::optional<bool> soundReturning;  // a sound was requested: the return sound or a key
    qreal documentY = 0;                 // the caret's y in the text, kept for the next refresh
};

// What the window measures to decide whether the head shows.
struct CarriageVisibilityInput {
    QRectF caret;       // the caret's line box in the scene
    QRectF scrollFrame; // the text scroll view's frame in the scene
    bool findBarVisible = false;
    bool selectionEmpty = true;
    bool marked = false;
    bool editing = false;
};

struct CarriageVisibility {
    bool headVisible = true;
    bool followButtonVisible = false;

    bool operator==(const CarriageVisibility &) const = default;
};

// The head's place after the text was scrolled by hand while not following.
struct CarriageHandScroll {
    qreal headX = 0;
    qreal paperTop = 0;

    bool operator==(const CarriageHandScroll &) const = default;
};

// The carriage's motion and following: where head, paper and scroll belong for the caret, the
// choice between gliding there at 60 frames a second with a typebar strike or jumping, the
// eased frames, and whether the text follows the caret. Widget-free: the window feeds in what
// it measures and applies what comes out.
class CarriageMotion {
public:
    // The animation timer's interval: 1/60 s on a precise 16 ms timer.
    static constexpr int frameIntervalMs = 16;
    static constexpr double travelS = 0.065;
    static constexpr double lineChangeTravelS = 0.2;
    static constexpr double strikeDownS = 0.035;
    static constexpr double strikeBackS = 0.105;
    static constexpr double strikeS = strikeDownS + strikeBackS;
    // Moves of this much or less are not animated unless the refresh is an edit.
    static constexpr qreal smallestMovePx = 0.2;
    // The head may show while the caret lies this far inside the text's frame, top and bottom.
    static constexpr qreal bandInsetPx = 4;

    explicit CarriageMotion(const MediaClock &clock, CarriageSound &sound = CarriageSound::typeSound());

    // Works out the targets for the caret and starts an animation or jumps there. Requests
    // the key or return sound after an edit. Stops any running animation first.
    CarriageOutcome refresh(const CarriageRefresh &request, const CarriageGeometry &geometry, const CarriageState &state);

    // The frame for the current media time; only while running().
    CarriageFrame tick();
    bool running() const { return animating; }

    // The targets at once with the typebar at rest: the jump of a refresh, and what resigning
    // key status applies.
    CarriageFrame targetFrame();

    bool following() const { return follows; }
    // The mode command, moving to a text location and returning to the cursor resume following.
    void setFollowing(bool on) { follows = on; }

    // A hand scroll with the wheel: following ends and the animation stops where it is; the
    // window puts the typebar to rest and updates the head's visibility.
    void stopFollowing();
    // Any change of the scroll position. programScroll: a refresh or layout pass is running.
    // leftDrag: the current event drags with the left button (the scroll bar, a selection).
    // Returns where the head goes when the scene must keep step with a hand scroll.
    std::optional<CarriageHandScroll> scrolled(bool programScroll, bool leftDrag, const CarriageGeometry &geometry,
                                               qreal scroll, bool editing);
    // The window resigns key status: a running animation ends on its targets.
    std::optional<CarriageFrame> resignKey();
    // The window closes: no more frames.
    void stop() { animating = false; }

    CarriageVisibility visibility(const CarriageVisibilityInput &input) const;

    // Where the sheet's top edge lies: one top margin above the first line in machine mode,
    // the paper's rest position in editing mode.
    static qreal paperTop(const CarriageGeometry &geometry, qreal scroll, bool editing);
    // The scroll view's x for a paper offset, rounded as the window's layout rounds it.
    static int scrollViewX(const SceneMetrics &metrics, qreal paperOffsetX);

    // The easing of the travel and the typebar's depth, t seconds into an animation.
    static double travelFraction(double t, double travel);
    static double strikeDepth(double t, double fromStrike);

    // Where a frame's changes must be redrawn: the scene wherever the sheet moved or the lamp's
    // light followed the head onto other device pixels, the mechanism around the head or the
    // struck typebar.
    static QRectF sceneChange(const SceneMetrics &metrics, const CarriagePose &from, qreal fromTop,
                              const CarriagePose &to, qreal toTop, qreal devicePixelRatio = 1);
    // Off, a light that moved less than a device pixel is painted again all the same: tests
    // compare the two.
    static inline bool skipsUnmovedLight = true;
    static QRectF mechanismChange(const SceneMetrics &metrics, const CarriagePose &from, int fromSpoke,
                                  const CarriagePose &to, int toSpoke);

    // The values of the animation under way, for the window's tests.
    double animationStart() const { return start; }
    double animationDuration() const { return duration; }
    double travelDuration() const { return travel; }
    bool strikeAllowed() const { return striking; }
    CarriagePose from() const { return origin; }
    CarriagePose target() const { return goal; }
    qreal lastCaretDocumentY() const { return lastDocumentY; }

private:
    CarriageFrame frameAt(const CarriagePose &pose, bool finished);

    const MediaClock &clock;
    CarriageSound &sound;
    bool follows = true;
    bool animating = false;
    bool striking = false;
    double start = 0;
    double duration = travelS;
    double travel = travelS;
    CarriagePose origin;
    CarriagePose goal;
    CarriageGeometry geometry;
    bool editing = false;
    int spoke = 0;
    qreal lastDocumentY = 0;
    // What the last frame put on screen, to know what its successor must redraw.
    CarriagePose drawn;
    qreal drawnTop = 0;
    int drawnSpoke = 0;
};
