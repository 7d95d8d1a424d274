#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The start-up warning about recovery records that could not be read, or a recovery folder that
// could not be used. Its completion runs at most once, as the window closes: true when the user
// asked to see the folder, false for Continue, Esc and the close box.
class RecoveryNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int widthPx = 500;
    static constexpr int heightPx = 310;

    // Built with the texts of now, centred and hidden; the caller owns it.
    static RecoveryNotice *make(qint64 count, bool directoryUnavailable);

    // Replaces the completion (an earlier one is dropped uncalled), then shows, raises and
    // activates the window.
    void present(std::function<void(bool showFolder)> completion);
    QString bodyText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    RecoveryNotice() = default;
    void build(qint64 count, bool directoryUnavailable);
    void finish(bool showFolder);

    std::function<void(bool)> m_onFinish;
    QLabel *m_body = nullptr;
};
