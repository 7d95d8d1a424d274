#pragma once

#include "windows/SupportPostOpener.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;

class QPushButton;

// The author card's configuration.
namespace AboutAuthor {
inline const QString profileAddress = QStringLiteral("https://github.com/tavelin-app");
inline const QString handle = QStringLiteral("tavelin-app");
inline const QString service = QStringLiteral("GitHub");
}

// The author card: a link drawn as a rounded plate that brightens under the pointer.
class AboutAuthorCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double fillAlpha = 0.05;
    static constexpr double hoveredFillAlpha = 0.11;
    static constexpr double borderAlpha = 0.24;
    static constexpr double strongBorderAlpha = 0.8;

    explicit AboutAuthorCard(QWidget *parent = nullptr);
    bool hovered() const { return m_hovered; }
    void setCaption(const QString &caption);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
    QString m_caption;
};

// The about window: icon, name, tagline, version, the author card and the support button.
// Made once and kept; Esc and the close box only hide it. One support attempt runs at a time;
// closing the window cancels it, and a cancelled attempt reports nothing.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 440;
    static constexpr int heightPx = 550;
    static constexpr int iconSizePx = 96;
    static constexpr double ruleAlpha = 0.14;
    static constexpr double strongRuleAlpha = 0.6;
    static constexpr std::uint32_t inkHex = 0xF2EBDD;
    static constexpr std::uint32_t mutedHex = 0xC5BDAF;
    static constexpr std::uint32_t accentHex = 0xDFC58F;
    static constexpr std::uint32_t gradientStartHex = 0x302B23;
    static constexpr std::uint32_t gradientEndHex = 0x1D1B17;

    explicit AboutWindow(const SupportPostOpener &opener, QWidget *parent = nullptr);
    ~AboutWindow() override;

    // Shows, raises and activates the window.
    void present();
    // The button's action and its shortcut: ignored while an attempt runs.
    void openSupport();
    bool openingSupport() const { return m_openingSupport; }
    // The failure alert while it is shown, else null.
    QMessageBox *supportAlert() const { return m_alert; }
    QPushButton *supportButton() const { return m_support; }
    AboutAuthorCard *authorCard() const { return m_card; }
    QString versionText() const;
    // The pill's text for a version and build; "—" stands in for an empty one.
    static QString versionText(const QString &version, const QString &build);
    // The rule's opacity now (stronger with the desktop's increased contrast).
    double currentRuleAlpha() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    // Every text again, in the interface language of now.
    void refresh();
    void showSupportAlert();

    SupportPostOpener m_opener;
    bool m_openingSupport = false;
    std::shared_ptr<SupportAttempt> m_attempt;
    QPointer<QMessageBox> m_alert;
    QLabel *m_tagline = nullptr;
    QLabel *m_version = nullptr;
    QWidget *m_rule = nullptr;
    AboutAuthorCard *m_card = nullptr;
    QPushButton *m_support = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_copyright = nullptr;
};
