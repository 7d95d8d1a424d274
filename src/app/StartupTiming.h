#pragma once

#include <QObject>

class DocumentController;

// Measures the start-up as the user sees it: from the start of main to the first paint of a
// document window, printed to standard output as "startup-ms: N" when TAVELIN_MEASURE_STARTUP
// is set.
class StartupTiming : public QObject {
    Q_OBJECT
public:
    // Called first thing in main.
    static void begin();
    static qint64 elapsedMs();
    // Watches the paints of the controller's windows when measuring is asked for.
    static void watch(DocumentController &controller);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit StartupTiming(DocumentController &controller);
    DocumentController &m_controller;
    bool m_reported = false;
};
