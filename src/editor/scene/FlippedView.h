#pragma once

#include <QWidget>

// The base of the scene's views and of the editor window's panels. Qt widgets already have
// their origin at the top-left with y growing downward, so the class only names that fact.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    explicit FlippedView(QWidget *parent = nullptr) : QWidget(parent) {}
    bool isFlipped() const { return true; }
};
