#pragma once

#include <QRect>
#include <QSizeF>

// The frame arithmetic of the editor window, as a pure function of the window's size and
// mode, so it can be checked row by row without a window. Frames are in the root view's
// coordinates (top-left origin) except the text area, which is in the scene's. Every frame is
// rounded once, here: the text area follows the paper offset by whole pixels, so text and
// sheet never drift apart during carriage travel.
struct EditorLayoutInput {
    QSizeF size;                 // the root view
    bool toolsVisible = false;
    bool editing = false;
    bool classicStyle = false;   // the preferences' carriage style is "classic"
    qreal paperOffsetX = 0;      // the paper's travel, kept only in machine mode with the classic style
    qreal lineHeight = 30;       // the preferences' actual line height
    // The height of the title strip above the controls; the window manager's title bar stays,
    // but the header keeps its room so the session line never meets the tools button.
    qreal titleStrip = 28;
    bool hasWindow = true;

    bool operator==(const EditorLayoutInput &) const = default;
};

struct EditorLayoutFrames {
    static constexpr int headerHeightPx = 70;
    static constexpr int footerHeightPx = 48;
    static constexpr int panelWidthPx = 300;
    static constexpr int compactBelowPx = 1100;

    bool compact = false;
    QRect header, footer, panel, scene;
    QRect toolsButton, sessionLabel, titleLabel, documentLabel, mode;
    int segment0Width = 0, segment1Width = 0;
    QRect newButton, settingsButton;
    QRect statusLabel, saveButton, saveAsButton, pdfButton, rtfButton, followButton, countLabel, soundButton;
    // The scene's state the layout decides: the paper offset it keeps, and the text area.
    qreal paperOffsetX = 0;
    QRect scroll;  // in the scene's coordinates
    int textInset = 0;

    bool operator==(const EditorLayoutFrames &) const = default;
};

namespace EditorLayout {
EditorLayoutFrames compute(const EditorLayoutInput &input);

// The text view's height: never shorter than the visible area, and always room below the text
// for the bottom inset, one more line and 40 pixels.
int textHeight(qreal usedHeight, int inset, qreal lineHeight, int visibleHeight);

// A rectangle with its edges rounded to whole pixels (not its size), so two rectangles that
// share an edge keep sharing it.
QRect rounded(const QRectF &rect);
}
