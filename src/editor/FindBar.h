#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

// The find bar over the text: a field, previous, next and done. Searches as the query is typed,
// starting at the caret, selects the match it lands on and highlights every match. Esc closes it.
class FindBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHighlights = 2000;

    explicit FindBar(QTextEdit &text, QWidget *parent = nullptr);

    // Shows the bar and puts the focus into its field with its text selected.
    void present();
    void dismiss();
    void findNext();
    void findPrevious();
    QString query() const;
    void setQuery(const QString &query);
    int matchCount() const { return m_matches; }
    // Re-reads every text from the string tables.
    void retranslate();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(bool fromOrigin, bool backward);
    void highlight();

    QTextEdit &m_text;
    QLineEdit *m_field;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_done;
    QLabel *m_count;
    int m_origin = 0;
    int m_matches = 0;
};
