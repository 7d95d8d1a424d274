#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The three-page first-run introduction. Its finish callback runs exactly once, as the window
// closes, whichever way the user leaves it: true when the settings are to open next, false from
// Skip, Start, Esc or the close box.
class OnboardingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 580;
    static constexpr int heightPx = 580;
    static constexpr int pageCount = 3;
    static constexpr double ruleAlpha = 0.14;
    static constexpr double strongRuleAlpha = 0.7;

    // Built, centred and hidden; the caller owns it and shows it.
    static OnboardingWindow *make(std::function<void(bool openSettings)> onFinish);
    ~OnboardingWindow() override;

    bool didFinish() const { return m_didFinish; }
    int page() const { return m_page; }
    // The finishing action of the pages; every call after the first is ignored.
    void finish(bool openSettings);
    // Shows, raises and activates the window.
    void present();
    // The opacity the rule under the rows is drawn with now.
    double currentRuleAlpha() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Row {
        QLabel *icon = nullptr;
        QLabel *title = nullptr;
        QLabel *body = nullptr;
        QWidget *box = nullptr;
    };

    OnboardingWindow();
    void build();
    void setPage(int page);
    // Every text looked up again, in the interface language of now.
    void refresh();
    void primaryAction();

    bool m_didFinish = false;
    std::function<void(bool)> m_onFinish;
    int m_page = 0;
    QLabel *m_step = nullptr;
    QLabel *m_tile = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_intro = nullptr;
    Row m_rows[3];
    QWidget *m_rule = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_primary = nullptr;
};
